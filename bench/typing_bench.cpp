// Typing benchmark: the bytes quirls sends its terminal for one character typed into the
// editor of a full main screen, measured on the real program in tmux (pipe-pane copies the
// pane's output to a file). The clock may tick during a measure, so the smallest of several
// keystrokes is the figure (goal: under 40 bytes); the largest is printed too.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/screenlib/screentest.h"

using quirls::screentest::ShellQuote;
using quirls::screentest::TmuxSession;

namespace {

std::string Program(const std::string& relative) {
    if (std::getenv("QUIRLS_BUILD_DIR")) return quirls::screentest::BuildPath(relative);
    return std::string(QUIRLS_BUILD_DIR_DEFAULT) + "/" + relative;
}

// The file's size once it has stopped growing for 150 ms.
std::uintmax_t SettledSize(const std::string& file) {
    std::uintmax_t last = 0;
    auto stableSince = std::chrono::steady_clock::now();
    for (int i = 0; i < 100; ++i) {
        std::error_code ec;
        std::uintmax_t now = std::filesystem::file_size(file, ec);
        if (ec) now = 0;
        if (now != last) {
            last = now;
            stableSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - stableSince > std::chrono::milliseconds(150)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return last;
}

}  // namespace

int main() {
    std::string quirls = Program("shell/quirls");
    if (!std::filesystem::exists(quirls)) {
        std::printf("typing: quirls not built, skipped\n");
        return 0;
    }
    TmuxSession s(quirls);
    if (!s.WaitForText("F2=Save", 15000)) {
        std::printf("typing: quirls did not show its main screen, skipped\n");
        return 0;
    }
    // Fill the editor so the screen is full of text.
    for (int line = 0; line < 20; ++line) {
        s.SendText("The quick brown fox jumps over the lazy dog; line " + std::to_string(line));
        if (line < 19) s.SendKeys("Enter");   // the typing goes on at the end of line 19
    }
    s.WaitForText("line 19");
    std::string file = s.Home() + "/output.bin";
    s.Tmux("pipe-pane -o -t main " + ShellQuote("cat >> " + ShellQuote(file)));
    SettledSize(file);
    std::uintmax_t smallest = ~std::uintmax_t{0}, largest = 0;
    const char* typed = "abcdefgh";
    for (int i = 0; typed[i]; ++i) {
        std::uintmax_t before = SettledSize(file);
        s.SendText(std::string(1, typed[i]));
        s.WaitForText(std::string("line 19") + std::string(typed, i + 1));
        std::uintmax_t after = SettledSize(file);
        smallest = std::min(smallest, after - before);
        largest = std::max(largest, after - before);
    }
    std::printf("typing: quirls, one character typed into a full screen: %ju bytes (goal < 40), largest %ju\n",
                smallest, largest);
    return 0;
}
