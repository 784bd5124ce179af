// keytest: shows each key the terminal layer reads, as KeyText, LastScan and LastShift, and
// the mouse state, so a screen test (or a user checking a terminal) can see what arrives.
//
// Row 2 holds the last key: "#<n> KEY <hex bytes> SCAN <hex> SHIFT <hex>"; row 3 the mouse
// state; row 4 the multitasker found ("DV <version>", 0000 when none); rows 5 on a history of
// earlier keys. Ctrl-C twice in a row ends the program.
//
// `keytest --record FILE` also appends the bytes of every read from the terminal to FILE,
// one line of hex per read (scripts/record-keys drives it to record a terminal's keys).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/desqview.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "platform/terminal.h"
#include "platform/terminalio.h"

using namespace quirls;

namespace {

std::string Hex(unsigned v) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", v & 0xFF);
    return buf;
}

void Put(int row, const std::string& ascii, unsigned char attr = 0x07) {
    GotoXY(1, row);
    TextAttr = attr;
    std::string line = ascii;
    line.resize(ScreenCols, ' ');
    ConsoleWrite(Text(line.c_str()));
}

std::string MouseLine() {
    return "MOUSE EV " + std::to_string(MouseEvents) + " DOWN " + std::to_string(MouseLeftDown ? 1 : 0) +
           " AT " + std::to_string(MouseCol) + "," + std::to_string(MouseRow) + " REL " +
           std::to_string(LeftReleaseCol) + "," + std::to_string(LeftReleaseRow) + " LEFT " +
           std::to_string(LeftClicks) + " RIGHT " + std::to_string(RightClicks);
}

}  // namespace

int main(int argc, char** argv) {
    std::FILE* record = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--record") == 0) {
        record = std::fopen(argv[2], "a");
        if (!record) {
            std::perror(argv[2]);
            return 1;
        }
        const char* term = std::getenv("TERM");
        std::fprintf(record, "TERM %s\n", term && *term ? term : "-");
        std::fflush(record);
        SetInputTap([record](std::string_view bytes) {
            std::string line;
            for (unsigned char b : bytes) line += (line.empty() ? "" : " ") + Hex(b);
            std::fprintf(record, "%s\n", line.c_str());
            std::fflush(record);
        });
    }
    switch (StartTerminal()) {
    case TerminalStart::Started: break;
    case TerminalStart::TooSmall: return 0;
    case TerminalStart::NotATerminal:
        std::fputs("keytest needs a terminal.\n", stderr);
        return 1;
    }
    if (record) {
        // The terminal's modes are set: what comes from now on is what the program reads.
        std::fprintf(record, "READY\n");
        std::fflush(record);
    }
    ClearScreen();
    Put(1, "Quirls key test: press keys, click; Ctrl-C twice ends", 0x1F);
    Put(3, MouseLine());
    Put(4, "DV " + Hex(DetectDesqview() >> 8) + Hex(DetectDesqview()));
    int count = 0;
    int historyRow = 5;
    bool lastWasCtrlC = false;
    unsigned lastEvents = MouseEvents;
    for (;;) {
        while (!KeyWaiting()) {
            if (MouseEvents != lastEvents) {
                lastEvents = MouseEvents;
                Put(3, MouseLine());
            }
            GiveTimeSlice();
        }
        KeyText k = ReadKey();
        ++count;
        std::string bytes;
        for (std::size_t i = 0; i < k.size(); ++i) bytes += (i ? "," : "") + Hex(k[i]);
        std::string line = "#" + std::to_string(count) + " KEY " + bytes + " SCAN " + Hex(LastScan) +
                           " SHIFT " + Hex(LastShift);
        Put(2, line, 0x0F);
        Put(historyRow, line);
        historyRow = historyRow >= ScreenRows ? 5 : historyRow + 1;
        Put(3, MouseLine());
        bool ctrlC = k.size() == 1 && k[0] == 3;
        if (ctrlC && lastWasCtrlC) break;
        lastWasCtrlC = ctrlC;
    }
    StopTerminal();
    std::puts("keytest ended.");
    return 0;
}
