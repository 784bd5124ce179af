// The phone dialer: the suggested number, the dialog, the modem strings, the hang-up.
#include "tools/dialer.h"

#include <algorithm>
#include <memory>

#include "datafile/settings.h"
#include "editor/maineditor.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/report.h"
#include "platform/serial.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/helpfile.h"
#include "tui/palette.h"

namespace quirls {

namespace {

constexpr std::size_t SuggestionLength = 16;
constexpr int NumberFieldLength = 20;
constexpr int PauseAfterInitMs = 1000;
constexpr std::uint8_t BoxAttr = 0x70;

// The characters go out one by one; a time-out is noted by the port and not acted upon.
void Send(int port, const Text& text) {
    for (std::size_t i = 0; i < text.size(); ++i) SerialSend(port, text[i]);
}

// The field edits the caller's text in place, so RunDialer hands over a copy and drops it when the
// answer is false. Esc refuses whatever the button choice says; otherwise only choice 0 accepts.
bool AskNumber(Text& number) {
    Dialog dialog(28, 10);
    dialog.SetColor(PaletteAttr(11));
    dialog.Reframe(SingleFrame);
    dialog.Fill(' ');
    dialog.WriteAt(2, 1, "Auto dialer");
    dialog.WriteAt(2, 3, "Number to dial");
    dialog.Add(std::make_unique<TextField>(2, 4, number, NumberFieldLength, "TlDial1"_help));
    std::uint8_t choice = 0;
    dialog.AddOkCancel(choice);
    KeyText key;
    dialog.Run(key);
    return key != KeyEsc && choice == 0;
}

}  // namespace

bool IsPhoneNumberChar(unsigned char c) {
    return (c >= '0' && c <= '9') || c == ' ' || c == '(' || c == ')' || c == ',' || c == '-';
}

// With "Call 555-1234 now" and col 8, the scan starts at index 6, walks left over the digits and
// the blank and stops at the "l" at index 3. The run from index 4 is " 555-1234 ", which trims to
// "555-1234".
Text SuggestedNumber(const Text& line, int col) {
    Text text = line + " ";
    // Left of the cursor: a cursor beyond the line's end stands after blanks.
    int i = std::min(col - 2, static_cast<int>(text.size()) - 1);
    while (i >= 0 && IsPhoneNumberChar(text[static_cast<std::size_t>(i)])) --i;
    // When the scan reaches the line's start i is -1, so the whole line is kept.
    text = text.substr(static_cast<std::size_t>(i + 1));
    std::size_t run = 0;
    while (run < text.size() && IsPhoneNumberChar(text[run])) ++run;
    // No number at the cursor: what follows it is the suggestion.
    if (run > 0) text = text.substr(0, run);
    // Blanks count as number characters, so trimming comes before the cut; otherwise leading
    // blanks would use up some of the 16 places.
    return TrimBlanks(text).substr(0, SuggestionLength);
}

void RunDialer(const Text& suggestion) {
    // The setting counts ports from 1, with 0 refused as not set up; the serial calls below take
    // it less one.
    if (Settings.DialerPort == 0 || Settings.DialerPort > SerialPortCount) {
        ReportWarning("SetUp Dialer first!");
        return;
    }
    Text number = suggestion;
    if (!AskNumber(number)) return;

    const int port = Settings.DialerPort - 1;
    const bool opened = SerialInit(port);
    MessageBox box(49, 9);
    box.SetColor(BoxAttr);
    box.Reframe(SingleFrame);
    box.Fill(' ');
    box.WriteAt(2, 1, "Auto Dialer Dialing....");
    // Drawn before anything is sent, so the box is already on screen during the pause.
    box.DrawAll();
    Send(port, Settings.ModemInit + "\r");
    WaitMs(PauseAfterInitMs);
    Send(port, Settings.ModemDial + number + ";\r");
    if (opened) {
        box.WriteAt(2, 3, "Pick OK to hangup modem now or when connected");
    } else {
        Text device = TextFromPath(SerialDeviceName(port));
        box.WriteAt(2, 3, (Text("COM") + static_cast<char>('1' + port) + ": " + device + " could not be opened").substr(0, 45));
    }
    KeyText key;
    box.RunTimed(key);
    // Whatever key ended the box, the hang-up follows: the key is not looked at.
    Send(port, Settings.ModemInit + "\r");
    SerialClose(port);
}

void PhoneDialerCommand() {
    Text suggestion;
    if (TheMainEditor) suggestion = SuggestedNumber(TheMainEditor->buffer->LineText(TheMainEditor->line), TheMainEditor->col);
    RunDialer(suggestion);
}

}  // namespace quirls
