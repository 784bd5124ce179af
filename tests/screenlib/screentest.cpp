// Screen tests in tmux: starting, driving and reading a program in a detached session.
#include "tests/screenlib/screentest.h"

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include "platform/clock.h"

namespace quirls::screentest {
namespace {

// Runs a command line through the shell and returns what it wrote to standard output. The exit
// status from pclose is dropped, and a failed popen gives an empty string, so callers can judge a
// command only by its text.
std::string Run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Unique across the test processes ctest runs side by side: the process id, a random part
// (process ids are reused) and a counter within the process.
std::string UniqueName() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    return "qt" + std::to_string(::getpid()) + "_" + std::to_string(rd() % 100000) + "_" + std::to_string(counter++);
}

// The title the launching shell gives the pane once the program has ended: this prefix,
// then the exit status (128 + n after signal n).
constexpr char ExitTitle[] = "quirls-exit-status:";
// The doubled backslashes leave `\033` for the shell's printf to turn into an escape character.
// The sequence sets the terminal title; its terminator follows the status number in the
// constructor.
const std::string ExitTitleEscape = std::string("\\033]2;") + ExitTitle;

// PC colour order from the ANSI one.
constexpr int PcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The text attributes in force at one point of a capture. Attr() folds them into a PC attribute
// byte: bits 0-3 foreground, bits 4-6 background, bit 7 bright background. Foreground 7 on bright
// blue gives 7 | 0x10 | 0x80 = 0x97.
struct Pen {
    int fg = 7, bg = 0;       // PC colours, fg 0-15
    bool brightBg = false, bold = false, reverse = false;
    unsigned char Attr() const {
        int f = fg, b = bg;
        bool bright = brightBg;
        // Bold is shown as the bright half of the palette: colour 4 becomes 12, while a colour
        // already at 8 or above stays.
        if (bold && f < 8) f += 8;
        // The default pen, 7 on 0, reversed becomes 0 on 7, which is 0x70.
        if (reverse) {
            std::swap(f, b);
            bright = f >= 8 ? false : bright;
            f &= 0x0F;
            b &= 0x07;
        }
        return static_cast<unsigned char>((f & 0x0F) | ((b & 0x07) << 4) | (bright ? 0x80 : 0));
    }
};

// Applies the codes of one SGR sequence to the pen from left to right. "0;1;31" resets it, sets
// bold and takes red, PcColour[1] = 4, so Attr() gives 0x0C. Codes not listed here leave the pen
// alone.
void ApplySgr(Pen& pen, const std::string& params) {
    std::vector<int> v;
    std::string cur;
    // The added ";" flushes the last number. It also makes an empty parameter string yield a
    // single 0, the reset that a bare ESC[m stands for.
    for (char c : params + ";") {
        if (c == ';' || c == ':') {
            v.push_back(cur.empty() ? 0 : std::atoi(cur.c_str()));
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        int p = v[i];
        if (p == 0) pen = Pen{};
        else if (p == 1) pen.bold = true;
        else if (p == 22) pen.bold = false;
        else if (p == 7) pen.reverse = true;
        else if (p == 27) pen.reverse = false;
        else if (p >= 30 && p <= 37) pen.fg = PcColour[p - 30];
        else if (p == 39) pen.fg = 7;
        else if (p >= 40 && p <= 47) { pen.bg = PcColour[p - 40]; pen.brightBg = false; }
        else if (p == 49) { pen.bg = 0; pen.brightBg = false; }
        else if (p >= 90 && p <= 97) pen.fg = 8 + PcColour[p - 90];
        else if (p >= 100 && p <= 107) { pen.bg = PcColour[p - 100]; pen.brightBg = true; }
        else if ((p == 38 || p == 48) && i + 2 < v.size() && v[i + 1] == 5) {
            int n = v[i + 2];
            // The two operands are consumed even when the index is 16 or more and the colour is
            // ignored; otherwise they would be read as codes of their own, and a 1 would switch on
            // bold.
            i += 2;
            if (n < 16) {
                // The low three bits pick the colour and the upper half adds brightness: index 9
                // gives PcColour[1] + 8 = 12. A background keeps the brightness in its own flag
                // instead.
                int c = PcColour[n & 7] + (n >= 8 ? 8 : 0);
                if (p == 38) pen.fg = c;
                else { pen.bg = c & 7; pen.brightBg = n >= 8; }
            }
        }
    }
}

// Length of a UTF-8 character from its first byte. A stray continuation byte or an invalid one
// counts as 1, so the parser moves forward on malformed output too.
std::size_t Utf8Len(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 1;
}

// Two hex digits and a space per byte, so that each byte becomes a separate argument of send-keys
// -H. The loop variable is unsigned to keep bytes from 0x80 up at two digits.
std::string Hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02x ", c);
        out += buf;
    }
    return out;
}

}  // namespace

// Makes one shell word of the string. A quote inside closes the quoting, adds an escaped quote and
// opens it again: it's becomes 'it'\''s'. The result can be quoted once more, as the constructor
// does with its inner command.
std::string ShellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out.push_back(c);
    }
    return out + "'";
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::uint32_t LocalStampIn(int seconds) {
    time_t t = ::time(nullptr) + seconds;
    // An odd second is moved up to the next even one, so the stamp is not earlier than asked for:
    // 101 becomes 102, 102 stays.
    t += t % 2;
    struct tm local;
    localtime_r(&t, &local);
    return PackDateTime(DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, 0, local.tm_hour,
                                 local.tm_min, local.tm_sec, 0});
}

// User plus system time of a process in clock ticks, or -1 when its stat file cannot be read.
long ProcessCpuTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself hold spaces or parentheses, so the
    // fields are counted from behind the last one.
    std::size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string f;
    long utime = 0, stime = 0;
    // What follows the name is field 3, the state; fields 14 and 15 are the user and system time.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stol(f);
        if (i == 15) stime = std::stol(f);
    }
    return utime + stime;
}

// Absolute, since the program starts in its temporary HOME.
std::string BuildPath(const std::string& relative) {
    // Without the variable the path is resolved against the test's current directory.
    const char* dir = std::getenv("QUIRLS_BUILD_DIR");
    return std::filesystem::absolute(std::string(dir ? dir : ".") + "/" + relative).string();
}

std::string SourcePath(const std::string& relative) {
    const char* dir = std::getenv("QUIRLS_SOURCE_DIR");
    return std::filesystem::absolute(std::string(dir ? dir : ".") + "/" + relative).string();
}

// Starts the command in a tmux server of its own, with a temporary home directory. The -L name
// keeps this server apart from the user's and from those of parallel tests, and lets the
// destructor kill it as a whole.
TmuxSession::TmuxSession(const std::string& command, SessionOptions options) : server_(UniqueName()) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("quirls-screen-" + server_);
    std::error_code ec;
    fs::create_directories(dir / ".local" / "share", ec);
    home_ = dir.string();
    std::string env = "env HOME=" + ShellQuote(home_) + " XDG_DATA_HOME=" + ShellQuote(DataHome()) +
                      " LC_ALL=C.UTF-8 XDG_RUNTIME_DIR=" + ShellQuote(home_);
    // These follow the fixed settings, and env lets a later assignment win, so a test can replace
    // HOME or LC_ALL.
    for (const auto& [name, value] : options.env) env += " " + name + "=" + ShellQuote(value);
    std::string workdir = options.workdir.empty() ? home_ : options.workdir;
    // The program runs under a small shell that outlives it. tmux closes a pane the moment
    // its process ends, dropping output still on its way through the pseudo-terminal; here
    // the shell waits for the program, then writes its exit status as the pane title (which
    // tmux reads only after everything the program wrote) and stays, keeping the last screen
    // where it was.
    std::string inner = "cd " + ShellQuote(workdir) + " && " + env + " " + command + "; s=$?; printf '" +
                        ExitTitleEscape + "%d\\033\\\\' \"$s\"; exec sleep 2147483647";
    // The option is set in the same tmux call before the session exists, so it already holds for
    // the first pane. The inner command, with its own quoted parts, is quoted again to reach sh -c
    // as one argument.
    std::string cmd = "tmux -L " + server_ + " -f /dev/null start-server \\; set-option -g remain-on-exit on \\; " +
                      "new-session -d -x " + std::to_string(options.cols) + " -y " + std::to_string(options.rows) +
                      " -s main /bin/sh -c " + ShellQuote(inner) + " 2>&1";
    Run(cmd);
    // Run() gives no exit status, so success is read from whether the new pane answers with an id.
    started_ = !Display("#{pane_id}").empty();
    if (started_ && options.passSplash && StartsQuirlsWithSplash(command)) PassSplash();
}

// The program's first word names quirls and no parameter is the reminder switch ("/R"
// anywhere in a word, -R, --reminders).
bool TmuxSession::StartsQuirlsWithSplash(const std::string& command) {
    std::istringstream words(command);
    std::string word;
    if (!(words >> word) || std::filesystem::path(word).filename() != "quirls") return false;
    while (words >> word) {
        for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (word.find("/R") != std::string::npos || word == "-R" || word == "--REMINDERS") return false;
    }
    return true;
}

// Waits for the opening screen, dismisses it with Enter and waits until it is gone, so that a
// test's next keys do not land on it. If the program ends or warns first, no key is sent and the
// screen is left to the test.
void TmuxSession::PassSplash() {
    const std::string productLine = "Q u i r l s  1.7.05";
    bool shown = false;
    // A warning before the screen (the data file held elsewhere) comes instead of it.
    WaitUntil([&] {
        std::string text = Text();
        shown = text.find(productLine) != std::string::npos;
        return shown || Exited() || text.find("Warning:") != std::string::npos;
    }, 20000);
    if (!shown) return;
    SendKeys("Enter");
    WaitUntil([&] { return Text().find(productLine) == std::string::npos || Exited(); }, 20000);
}

// Killing the server also ends the shell left sleeping in the pane. The home directory goes with
// the session, so files the program stored there must be read while this object lives.
TmuxSession::~TmuxSession() {
    Run("tmux -L " + server_ + " kill-server >/dev/null 2>&1");
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
}

// Error output is discarded: a tmux command that fails looks like one that printed nothing, and
// the callers treat empty text as no answer.
std::string TmuxSession::Tmux(const std::string& args) {
    return Run("tmux -L " + server_ + " " + args + " 2>/dev/null");
}

void TmuxSession::SendKeys(const std::string& keyName) { Tmux("send-keys -t main " + ShellQuote(keyName)); }
// With -l the string is typed as it is: "Enter" sends five letters here, but the key in SendKeys.
void TmuxSession::SendText(const std::string& literal) { Tmux("send-keys -t main -l " + ShellQuote(literal)); }
void TmuxSession::SendRaw(const std::string& bytes) { Tmux("send-keys -t main -H " + Hex(bytes)); }

// Sends an SGR mouse report, with columns and rows counted from 1. The final letter is M for a
// press and m for a release: button 0 at column 5, row 3 is ESC[<0;5;3M.
void TmuxSession::MousePress(int col, int row, int button) {
    SendRaw("\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) + "M");
}
void TmuxSession::MouseRelease(int col, int row, int button) {
    SendRaw("\x1b[<" + std::to_string(button) + ";" + std::to_string(col) + ";" + std::to_string(row) + "m");
}
// Press and release go out in a single tmux call, so no other command of the test can come between
// them.
void TmuxSession::Click(int col, int row, int button) {
    std::string c = std::to_string(col), r = std::to_string(row), b = std::to_string(button);
    SendRaw("\x1b[<" + b + ";" + c + ";" + r + "M" + "\x1b[<" + b + ";" + c + ";" + r + "m");
}

// Polls about every 20 ms. The condition is tested before the clock, so it runs at least once even
// with a timeout of 0, and once more after a sleep that passes the deadline.
bool TmuxSession::WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool TmuxSession::WaitForText(const std::string& text, int timeoutMs) {
    return WaitUntil([&] {
        if (Text().find(text) != std::string::npos) return true;
        // When the program has ended tmux moves the screen into the history.
        return Exited() && AllText().find(text) != std::string::npos;
    }, timeoutMs);
}

// "-S -" starts the capture at the beginning of the history instead of the top of the visible
// screen.
std::string TmuxSession::AllText() { return Tmux("capture-pane -p -S - -t main"); }

bool TmuxSession::WaitForTextAt(int col, int row, const std::string& text, int timeoutMs) {
    return WaitUntil([&] {
        auto cells = Cells();
        // An undrawn screen may have fewer rows, which means try again, not fail.
        if (row < 1 || row > static_cast<int>(cells.size())) return false;
        std::string at;
        const auto& line = cells[row - 1];
        // Steps by cells but measures in bytes, so a multi-byte character takes one column and the
        // comparison stays exact.
        for (int c = col; c <= static_cast<int>(line.size()) && at.size() < text.size(); ++c) at += line[c - 1];
        return at == text;
    }, timeoutMs);
}

bool TmuxSession::WaitForExit(int timeoutMs) {
    return WaitUntil([&] { return Exited(); }, timeoutMs);
}

std::vector<std::string> TmuxSession::Lines() {
    std::vector<std::string> lines;
    std::string out = Tmux("capture-pane -p -t main");
    std::size_t start = 0;
    // The newline that ends the output does not add an empty line, since start has then reached
    // the end.
    while (start < out.size()) {
        std::size_t nl = out.find('\n', start);
        if (nl == std::string::npos) nl = out.size();
        lines.push_back(out.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

std::string TmuxSession::Line(int row) {
    auto lines = Lines();
    if (row < 1 || row > static_cast<int>(lines.size())) return "";
    return lines[row - 1];
}

std::string TmuxSession::Text() {
    std::string all;
    for (const auto& l : Lines()) all += l + "\n";
    return all;
}

// Parses capture-pane -e -N: the pen carries across lines; each character is one cell.
static void ParseCapture(const std::string& out, std::vector<std::vector<std::string>>* cells,
                         std::vector<std::vector<unsigned char>>* attrs) {
    Pen pen;
    // A row is open from the start, so back() is valid for the first character.
    cells->emplace_back();
    attrs->emplace_back();
    for (std::size_t i = 0; i < out.size();) {
        unsigned char c = static_cast<unsigned char>(out[i]);
        if (c == '\n') {
            cells->emplace_back();
            attrs->emplace_back();
            ++i;
        } else if (c == 0x1B && i + 1 < out.size() && out[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < out.size() && !(out[j] >= 0x40 && out[j] <= 0x7E)) ++j;
            // Only sequences ending in "m" change the pen; others are skipped up to their final
            // byte, which lies in 0x40-0x7E.
            if (j < out.size() && out[j] == 'm') ApplySgr(pen, out.substr(i + 2, j - i - 2));
            i = j + 1;
        } else if (c == 0x1B) {
            i += 2;
        } else {
            std::size_t n = Utf8Len(c);
            cells->back().push_back(out.substr(i, n));
            attrs->back().push_back(pen.Attr());
            i += n;
        }
    }
    // The newline at the end of the capture has opened one row too many. Both tables shrink
    // together, so they keep the same shape.
    while (!cells->empty() && cells->back().empty()) {
        cells->pop_back();
        attrs->pop_back();
    }
}

std::vector<std::vector<unsigned char>> TmuxSession::Attributes() {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::vector<unsigned char>> attrs;
    // -e keeps the colour sequences and -N the trailing spaces, whose background would otherwise
    // be lost.
    ParseCapture(Tmux("capture-pane -p -e -N -t main"), &cells, &attrs);
    return attrs;
}

// Takes its own capture, as Attributes() does: while the program is drawing, results of the two
// calls may show different screens.
std::vector<std::vector<std::string>> TmuxSession::Cells() {
    std::vector<std::vector<std::string>> cells;
    std::vector<std::vector<unsigned char>> attrs;
    ParseCapture(Tmux("capture-pane -p -e -N -t main"), &cells, &attrs);
    return cells;
}

unsigned char TmuxSession::AttrAt(int col, int row) {
    auto a = Attributes();
    // A position outside the captured rows reads as 0x07, the attribute of the default pen.
    if (row < 1 || row > static_cast<int>(a.size()) || col < 1 || col > static_cast<int>(a[row - 1].size())) return 0x07;
    return a[row - 1][col - 1];
}

std::string TmuxSession::Display(const std::string& format) {
    std::string out = Tmux("display -p -t main " + ShellQuote(format));
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::pair<int, int> TmuxSession::Cursor() {
    std::string s = Display("#{cursor_x},#{cursor_y}");
    std::size_t comma = s.find(',');
    if (comma == std::string::npos) return {0, 0};
    // tmux counts from 0 and the result from 1, so {0, 0} is left to mean that there was no
    // answer.
    return {std::atoi(s.c_str()) + 1, std::atoi(s.c_str() + comma + 1) + 1};
}

bool TmuxSession::CursorVisible() { return Display("#{cursor_flag}") == "1"; }
bool TmuxSession::Exited() { return ExitStatus() >= 0; }

// The program's exit status, or -1 while it runs or when tmux gives no answer. The title set by
// the launching shell is looked at first, because that shell lives on and the pane is then not
// dead.
int TmuxSession::ExitStatus() {
    std::string state = Display("#{pane_title}\n#{pane_dead}\n#{pane_dead_status}");
    std::size_t nl = state.find('\n');
    std::string title = state.substr(0, nl);
    // sizeof counts the terminating zero, hence the - 1: the number starts right after the prefix,
    // and "quirls-exit-status:3" gives 3.
    if (title.starts_with(ExitTitle)) return std::atoi(title.c_str() + sizeof ExitTitle - 1);
    // The launching shell itself ended (killed from outside): tmux's own record.
    std::size_t nl2 = nl == std::string::npos ? nl : state.find('\n', nl + 1);
    if (nl2 != std::string::npos && state.substr(nl + 1, nl2 - nl - 1) == "1" && nl2 + 1 < state.size())
        return std::atoi(state.c_str() + nl2 + 1);
    return -1;
}

// The pane's own process is the launching shell, and the program is its child. Once the program
// has ended the shell turns into sleep, which has no children, and the result is -1.
int TmuxSession::ProgramPid() {
    std::string shell = Display("#{pane_pid}");
    if (shell.empty()) return -1;
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    int pid = -1;
    if (children >> pid) return pid;
    return -1;
}

namespace {

// True while the process runs (a zombie has ended).
bool Running(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidText, name, state;
    // A stat file that is gone or unreadable counts as ended.
    if (!(stat >> pidText >> name >> state)) return false;
    return state != "Z" && state != "X";
}

}  // namespace

// Ends the program from outside, by a signal or, with signal 0, by closing its pane, and tells
// whether the process was gone in time. The pid is taken first, because tmux cannot name it once
// the pane is closed; for the same reason the wait watches the process and not ExitStatus().
bool TmuxSession::EndWithoutUser(int signal, int timeoutMs) {
    const int pid = ProgramPid();
    if (pid <= 0) return false;
    if (signal == 0) Tmux("kill-pane -t " + Tmux("list-panes -a -F '#{pane_id}'"));
    else if (kill(pid, signal) != 0) return false;
    return WaitUntil([&] { return !Running(pid); }, timeoutMs);
}

}  // namespace quirls::screentest
