// quirls_helpc: compiles the help pages into QUIRLS.HLP and checks that every help key the
// program's sources name has a page.
//
//   quirls_helpc OUTPUT PAGES_DIR [SOURCE...]
//
// A page is PAGES_DIR/<key>.txt, plain text (UTF-8, or CP437 bytes), one screen line per
// line. Lines are at most 76 characters so that the viewer's frame (4 columns wider) fits
// an 80-column screen; trailing blank lines are dropped. Exit code 1 on any fault, naming
// the page or the source that caused it, and nothing is written then.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <stdexcept>

#include "platform/text.h"
#include "tui/helpfile.h"

namespace fs = std::filesystem;
using namespace quirls;

namespace {

constexpr std::size_t kPageWidth = 76;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": cannot be read");
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

HelpPage ReadPage(const fs::path& path) {
    HelpPage page;
    page.key = FromUtf8(path.stem().string());
    std::string all = ReadAll(path);
    std::size_t start = 0;
    while (start <= all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string raw = all.substr(start, end - start);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        Text decoded = DecodeFileLine(raw);
        Text line;
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            if (decoded[i] == '\t') {
                do line += ' '; while (line.size() % 8 != 0);
            } else {
                line += static_cast<char>(decoded[i]);
            }
        }
        while (!line.empty() && line[line.size() - 1] == ' ') line.erase(line.size() - 1);
        if (line.size() > kPageWidth)
            throw std::runtime_error(path.string() + ":" + std::to_string(page.lines.size() + 1) +
                                     ": line longer than 76 characters");
        page.lines.push_back(line);
        if (end == all.size()) break;
        start = end + 1;
    }
    while (!page.lines.empty() && page.lines.back().empty()) page.lines.pop_back();
    if (page.lines.empty()) throw std::runtime_error(path.string() + ": the page is empty");
    return page;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: quirls_helpc OUTPUT PAGES_DIR [SOURCE...]\n";
        return 2;
    }
    try {
        std::vector<HelpPage> pages;
        for (const auto& file : fs::directory_iterator(argv[2])) {
            if (file.is_regular_file() && file.path().extension() == ".txt") pages.push_back(ReadPage(file.path()));
        }
        std::sort(pages.begin(), pages.end(), [](const HelpPage& a, const HelpPage& b) { return a.key < b.key; });
        std::set<Text> keys;
        for (const HelpPage& page : pages) keys.insert(page.key);

        bool missing = false;
        for (int i = 3; i < argc; ++i) {
            for (const std::string& key : HelpKeysInSource(ReadAll(argv[i]))) {
                if (keys.count(FromUtf8(key))) continue;
                std::cerr << argv[i] << ": help key '" << key << "' has no page in " << argv[2] << "\n";
                missing = true;
            }
        }
        if (missing) return 1;

        std::string bytes = BuildHelpFile(pages);
        std::string temporary = std::string(argv[1]) + ".tmp";
        {
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            if (!out) throw std::runtime_error(temporary + ": cannot be written");
        }
        fs::rename(temporary, argv[1]);
    } catch (const std::exception& e) {
        std::cerr << "quirls_helpc: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
