// What the product tests share: the programs the build made (name and path, from the
// build's QUIRLS_PROGRAMS list "name=path,..."), a shell quote and a whole file read.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quirls::product {

inline std::vector<std::pair<std::string, std::string>> Programs() {
    std::vector<std::pair<std::string, std::string>> programs;
    std::stringstream list(QUIRLS_PROGRAMS);
    std::string item;
    while (std::getline(list, item, ',')) {
        auto eq = item.find('=');
        programs.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return programs;
}

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace quirls::product
