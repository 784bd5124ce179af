// Render benchmark: what the terminal is sent when the user types into a full screen.
//
// The screen is filled like the main screen (menu bar, status line, a page of text, key
// line), flushed once, then one character is typed: the cell changes and the cursor moves
// on. Printed: the bytes of that flush (goal: under 40), the bytes when the character is
// inserted before the end of a line (the rest of the line moves), and the time of a full
// repaint.
#include <chrono>
#include <cstdio>
#include <string>

#include "platform/headless.h"
#include "platform/terminalio.h"

using namespace quirls;

namespace {

std::string sent;

void FillMainScreen() {
    TextAttr = 0x1F;
    GotoXY(1, 1);
    ConsoleWrite(Text(" File  Edit  Find  Group  Tools  Options  Help                         12:34 "));
    TextAttr = 0x70;
    GotoXY(1, 2);
    ConsoleWrite(Text(" Quirl 12 of 240                                                               "));
    TextAttr = 0x07;
    for (int row = 3; row <= 24; ++row) {
        GotoXY(1, row);
        std::string line = "Line " + std::to_string(row) + ": the quick brown fox jumps over the lazy dog, again and again.";
        line.resize(80, ' ');
        ConsoleWrite(Text(line.c_str()));
    }
    TextAttr = 0x4E;
    GotoXY(1, 25);
    ConsoleWrite(Text(" F1 Help  F2 Save  F3 Find  F4 Next  F5 Prev  F10 Menu              * Ins     "));
}

std::size_t FlushBytes() {
    sent.clear();
    Flush();
    return sent.size();
}

}  // namespace

int main() {
    StartHeadless();
    SetOutputSink([](std::string_view b) { sent.append(b); });
    FillMainScreen();
    GotoXY(20, 10);
    std::size_t full = FlushBytes();

    // Typing at the end of a line: one cell, the cursor one on.
    GotoXY(70, 10);
    FlushBytes();
    ConsoleWrite("x");
    std::size_t typed = FlushBytes();

    // Typing with the cursor placed by the editor (it moves the cursor itself).
    GotoXY(71, 11);
    FlushBytes();
    PutCell(71, 11, Cell{'y', 0x07});
    GotoXY(72, 11);
    std::size_t placed = FlushBytes();

    // Inserting near the start of a line: the rest of the line shifts right by one.
    GotoXY(5, 12);
    FlushBytes();
    Text line = ScreenRowText(12);
    Text shifted = line.substr(0, 4) + Text("z") + line.substr(4, 75);
    GotoXY(1, 12);
    TextAttr = 0x07;
    ConsoleWrite(shifted);
    GotoXY(6, 12);
    std::size_t inserted = FlushBytes();

    const int repaints = 2000;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < repaints; ++i) {
        RepaintAll();
        FlushBytes();
    }
    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / repaints;

    std::printf("render: first full screen: %zu bytes\n", full);
    std::printf("render: one typed character into a full screen: %zu bytes (goal < 40)\n", typed);
    std::printf("render: one typed character, cursor placed by the editor: %zu bytes (goal < 40)\n", placed);
    std::printf("render: one character inserted at column 5 (line shifts): %zu bytes\n", inserted);
    std::printf("render: full repaint of 80 x 25: %.1f us\n", us);
    SetOutputSink(nullptr);
    return 0;
}
