// The manual pages against the programs: one page per built program, rendered by groff with
// every warning on and none given, of this release, and naming every option that the
// program's --help names (a page left behind by a new option fails here).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/product/programs.h"

namespace {

namespace fs = std::filesystem;
using quirls::product::Programs;
using quirls::product::Quote;
using quirls::product::ReadText;

// Standard output of a shell command, and its exit status.
std::pair<std::string, int> Output(const std::string& command) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return {"", -1};
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    int status = ::pclose(p);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

class ManualPage : public ::testing::TestWithParam<std::pair<std::string, std::string>> {
protected:
    fs::path Page() const { return fs::path(QUIRLS_MAN_DIR) / (GetParam().first + ".1"); }
};

// "NAME", then on the next line the program's name and " - " (justified: blanks may be doubled).
bool HasNameLine(const std::string& text, const std::string& name) {
    std::size_t at = text.find("NAME\n");
    if (at == std::string::npos) return false;
    at += 5;
    const auto blanks = [&] {
        const std::size_t from = at;
        while (at < text.size() && text[at] == ' ') ++at;
        return at > from;
    };
    if (!blanks() || text.compare(at, name.size(), name) != 0) return false;
    at += name.size();
    return blanks() && text.compare(at, 2, "- ") == 0;
}

// Every "-x" or "--word" that starts a word of a usage text (after a blank, "[", "|" or ",").
std::set<std::string> OptionsNamedIn(const std::string& help) {
    const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    std::set<std::string> options;
    for (std::size_t i = 0; i < help.size(); ++i) {
        if (help[i] != '-' || (i > 0 && !std::isspace(static_cast<unsigned char>(help[i - 1])) &&
                               std::string("[|,").find(help[i - 1]) == std::string::npos))
            continue;
        std::size_t end = i + (i + 1 < help.size() && help[i + 1] == '-' ? 2 : 1);
        if (end >= help.size() || !letter(help[end])) continue;
        while (end < help.size() && (letter(help[end]) || help[end] == '-')) ++end;
        options.insert(help.substr(i, end - i));
        i = end - 1;
    }
    return options;
}

TEST_P(ManualPage, RendersWithoutAWarning) {
    ASSERT_TRUE(fs::is_regular_file(Page())) << Page();
    auto [warnings, status] = Output("groff -ww -z -man " + Quote(Page().string()) + " 2>&1");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(warnings, "");
    // The page as a reader sees it: its name line and the release.
    auto [text, shown] = Output("groff -man -Tutf8 -P-cbou " + Quote(Page().string()) + " 2>/dev/null");
    EXPECT_EQ(shown, 0);
    // Justified: blanks between the words may be doubled.
    EXPECT_TRUE(HasNameLine(text, GetParam().first)) << text.substr(0, 400);
    EXPECT_NE(text.find(std::string("Quirls for Linux ") + QUIRLS_RELEASE), std::string::npos);
}

TEST_P(ManualPage, NamesEveryOptionOfTheProgramsHelp) {
    const std::string page = ReadText(Page());
    ASSERT_FALSE(page.empty()) << Page();
    auto [help, status] = Output(Quote(GetParam().second) + " --help </dev/null");
    ASSERT_EQ(status, 0);
    const std::set<std::string> options = OptionsNamedIn(help);
    EXPECT_TRUE(options.count("--help") && options.count("--version")) << help;
    for (const std::string& o : options) {
        // In roff a minus is written \-.
        std::string roff;
        for (char c : o) roff += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find(roff), std::string::npos) << o << " is not in " << Page();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ManualPage, ::testing::ValuesIn(Programs()),
                         [](const auto& info) { return info.param.first; });

}  // namespace
