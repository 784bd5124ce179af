// Screen tests: a real program in a detached tmux session, driven like a user would.
//
//   TmuxSession s(QuirlsBinary("shell/quirls"));   // 80 x 25, its own HOME, splash passed
//   ASSERT_TRUE(s.WaitForText("Quirls"));
//   s.SendKeys("F3");                              // one tmux key name per call and read
//   s.SendText("hello");                           // literal text
//   s.Click(10, 5);                                // SGR press and release, 1-based
//   EXPECT_EQ(s.Line(1).substr(0, 6), " File ");   // the screen read back
//   EXPECT_EQ(s.AttrAt(1, 1), 0x1F);               // PC attribute of a cell
//
// Every session has a tmux server of its own (-L), a fresh temporary HOME with
// XDG_DATA_HOME=$HOME/.local/share and LC_ALL=C.UTF-8. The program runs under a shell that
// waits for it and then stays, so everything the program wrote is on the screen, and its
// exit status known, once Exited() is true. The destructor kills the server and removes the
// temporary directory. Waits poll the screen; none sleeps a fixed time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quirls::screentest {

// The path of a program in the build tree ($QUIRLS_BUILD_DIR/relative).
std::string BuildPath(const std::string& relative);
std::string SourcePath(const std::string& relative);

struct SessionOptions {
    int cols = 80;
    int rows = 25;
    std::vector<std::pair<std::string, std::string>> env;  // extra variables
    std::string workdir;                                   // default: the temporary HOME
    // quirls starts with a splash that waits about eight seconds for a key. When the
    // command is quirls itself (not a reminder run, which shows it for one tick), the
    // session waits for the splash and presses Enter, so the test starts at what follows
    // (the main screen, or the password box). False leaves the splash to the test.
    bool passSplash = true;
};

class TmuxSession {
public:
    explicit TmuxSession(const std::string& command, SessionOptions options = {});
    ~TmuxSession();
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    bool Started() const { return started_; }
    const std::string& Home() const { return home_; }
    std::string DataHome() const { return home_ + "/.local/share"; }
    const std::string& Server() const { return server_; }

    // Keys by tmux name ("F1", "S-F2", "C-Left", "M-Space", "KP+", "BTab", "Escape", "Enter").
    // Each call is one send-keys, which the program reads as one input.
    void SendKeys(const std::string& keyName);
    void SendText(const std::string& literal);   // send-keys -l
    void SendRaw(const std::string& bytes);      // send-keys -H, byte for byte
    // Raw SGR mouse reports, 1-based cell: button 0 left, 2 right.
    void MousePress(int col, int row, int button = 0);
    void MouseRelease(int col, int row, int button = 0);
    void Click(int col, int row, int button = 0);

    // Polls until `text` appears on the screen (any row; after the program ended, also in
    // the history, where its own scrolling may have put it), or the timeout passes.
    bool WaitForText(const std::string& text, int timeoutMs = 10000);
    // Polls until row `row` (1-based) holds `text` starting at column `col`.
    bool WaitForTextAt(int col, int row, const std::string& text, int timeoutMs = 10000);
    bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);
    bool WaitForExit(int timeoutMs = 10000);

    // The screen as UTF-8 lines, trailing blanks trimmed; row is 1-based.
    std::vector<std::string> Lines();
    std::string Line(int row);
    std::string Text();                          // every line, "\n" after each
    // The history and the screen: after the program ends, tmux keeps its last screen there.
    std::string AllText();
    // Per cell PC attribute (foreground 0-3, background 4-6, bit 7 bright background) read
    // from the colours the pane holds; [row-1][col-1].
    std::vector<std::vector<unsigned char>> Attributes();
    unsigned char AttrAt(int col, int row);
    // The characters of each cell as UTF-8, [row-1][col-1].
    std::vector<std::vector<std::string>> Cells();

    std::pair<int, int> Cursor();                // 1-based column, row
    bool CursorVisible();
    std::string Display(const std::string& format);  // tmux display -p
    // The program has ended and everything it wrote has reached the screen.
    bool Exited();
    int ExitStatus();                            // -1 while running; 128 + n after signal n
    // The program's own process id (the pane's process is the shell that started it); -1
    // once it has ended.
    int ProgramPid();
    // Ends the program without its user: `signal` 0 kills the pane, as when the terminal's
    // window is closed, any other is sent to the program. True once its process has gone.
    bool EndWithoutUser(int signal, int timeoutMs = 20000);

    // A tmux command against this session's server, returning its output.
    std::string Tmux(const std::string& args);

private:
    static bool StartsQuirlsWithSplash(const std::string& command);
    void PassSplash();

    std::string server_;
    std::string home_;
    bool started_ = false;
};

// Quotes a text for /bin/sh.
std::string ShellQuote(const std::string& s);

// A file's bytes ("" when it cannot be read): what a piped pane or a recording left.
std::string ReadFileBytes(const std::string& path);
// The local time `seconds` from now as a packed DOS date-time, on an even second (a stamp
// holds seconds / 2): a reminder a test's program meets at a known moment.
std::uint32_t LocalStampIn(int seconds);
// User and system time of a process in clock ticks of 1/100 s; -1 when it has gone.
long ProcessCpuTicks(int pid);

}  // namespace quirls::screentest
