// The calculator: its arithmetic and texts, and the tool's windows and keys.
//
// Invariants: the current value is always finite and within the range of the program's
// real type (a result beyond it is an overflow, like a division by zero: 0 and a tape
// line); the entry holds at most what the display shows, with a point for the decimal
// separator.
#include "tools/calculator.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <memory>
#include <string>

#include "editor/editor.h"
#include "editor/maineditor.h"
#include "editor/textbuffer.h"
#include "editor/textview.h"
#include "platform/country.h"
#include "platform/mouse.h"
#include "platform/screen.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/helpfile.h"
#include "tui/palette.h"
#include "tui/window.h"

namespace quirls {

namespace {

constexpr int FieldWidth = 12;
constexpr int SignificantDigits = 12;

// X in hundredths, as decimal digits: X first rounded to 12 significant digits, so that
// the binary form of a typed 1.015 counts as 1.015, then to the hundredth, halves away
// from zero.
std::string Hundredths(double magnitude) {
    char buf[40];
    const auto end = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, SignificantDigits - 1).ptr;
    // d.ddddddddddde+XX
    std::string digits(1, buf[0]);
    digits.append(buf + 2, SignificantDigits - 1);
    const int exponent = std::atoi(std::string(std::find(buf, end, 'e') + 1, end).c_str());
    const int keep = exponent + 1 + 2;   // digits down to the hundredths
    if (keep >= SignificantDigits) return digits + std::string(static_cast<std::size_t>(keep - SignificantDigits), '0');
    if (keep < 0) return "0";
    std::string kept = digits.substr(0, static_cast<std::size_t>(keep));
    if (digits[static_cast<std::size_t>(keep)] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        for (; i >= 0 && kept[static_cast<std::size_t>(i)] == '9'; --i) kept[static_cast<std::size_t>(i)] = '0';
        if (i < 0) kept.insert(kept.begin(), '1');
        else ++kept[static_cast<std::size_t>(i)];
    }
    return kept.empty() ? "0" : kept;
}

Text FormatFixed(double x, char decimalSeparator) {
    std::string cents = Hundredths(std::fabs(x));
    cents.erase(0, std::min(cents.find_first_not_of('0'), cents.size()));
    const bool negative = x < 0 && !cents.empty();
    if (cents.size() < 3) cents.insert(0, 3 - cents.size(), '0');
    std::string text = cents.substr(0, cents.size() - 2) + decimalSeparator + cents.substr(cents.size() - 2);
    if (negative) text.insert(text.begin(), '-');
    return PadLeft(Text::FromBytes(text), FieldWidth);
}

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Leading blanks, a sign, digits with at most one point, and nothing after: else 0.
double ReadNumber(const Text& text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    const std::size_t start = i;
    if (i < n && (text[i] == '-' || text[i] == '+')) ++i;
    int digits = 0, points = 0;
    for (; i < n; ++i) {
        if (IsDigit(text[i])) ++digits;
        else if (text[i] == '.' && ++points == 1) continue;
        else return 0;
    }
    if (digits == 0) return 0;
    return std::strtod(std::string(text.bytes().substr(start)).c_str(), nullptr);
}

}  // namespace

Text FormatCalculatorValue(double x) { return FormatFixed(x, static_cast<char>(Country.DecimalSeparator)); }

Text WithThousands(const Text& formatted, double x) {
    Text text = formatted;
    const char separator = static_cast<char>(Country.ThousandsSeparator);
    auto insertBefore = [&](std::size_t last) {
        if (text.size() < last) return;
        text.insert(text.size() - last, Text(1, separator));
        // The separator takes the place of a leading blank; a number that fills its field
        // keeps every digit and grows instead.
        if (text[0] == ' ') text.erase(0, 1);
    };
    if (std::fabs(x) > 999.999) insertBefore(6);
    if (std::fabs(x) > 999999.999) insertBefore(10);
    return text;
}

// --- The engine ---------------------------------------------------------------------------

bool CalculatorEngine::Key(const KeyText& key) {
    bool accepted = true;
    const bool wasFresh = fresh_;
    fresh_ = false;
    if (key.size() == 1) {
        const unsigned char c = key[0];
        const bool separator = c == '.' || c == Country.DecimalSeparator;
        if (IsDigit(c) || separator) {
            if (wasFresh) entry_.clear();
            if (separator && entry_.find('.') != std::string::npos) {
                // one decimal separator only
            } else if (entry_.size() >= DisplayWidth) {
                accepted = false;   // it would not show
            } else {
                entry_ += separator ? '.' : static_cast<char>(c);
            }
        } else if (c == '\b') {
            if (!entry_.empty()) entry_.erase(entry_.size() - 1);
        } else if (c == 'C' || c == 'c') {
            entry_.clear();
            x_ = a_ = 0;
            pending_ = ' ';
        } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '=') {
            Operate(static_cast<char>(c));
        } else if (c == '\r') {
            Operate('=');
        }
    }
    ReadEntry();
    return accepted;
}

void CalculatorEngine::Operate(char op) {
    tape_(Text(" ") + pending_ + " " + WithThousands(FormatCalculatorValue(x_), x_) + "\r");
    switch (pending_) {
        case '+': x_ = a_ + x_; break;
        case '-': x_ = a_ - x_; break;
        case '*': x_ = a_ * x_; break;
        case '/':
            if (x_ == 0) {
                x_ = 0;
                tape_("Divide by 0\r");
            } else {
                x_ = a_ / x_;
            }
            break;
        default: break;
    }
    // A result whose whole part does not fit the display would show there as another
    // number (its first 14 characters): it is an overflow, as one beyond the real type is.
    if (!std::isfinite(x_) || FormatFixed(x_, '.').find('.') > DisplayWidth) {
        x_ = 0;
        tape_("Overflow\r");
    }
    a_ = x_;
    entry_ = FormatFixed(x_, '.');
    pending_ = op;
    if (op == '=') {
        pending_ = ' ';
        tape_(Text("  ") + "    ----------" + "\r" + "   " + WithThousands(FormatCalculatorValue(x_), x_) + "\r\r");
    }
    fresh_ = true;
}

void CalculatorEngine::ReadEntry() { x_ = ReadNumber(entry_); }

Text CalculatorEngine::DisplayText() const {
    Text shown = entry_.substr(0, DisplayWidth);
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i] == '.') shown.at(i) = static_cast<char>(Country.DecimalSeparator);
    return PadLeft(shown, DisplayWidth);
}

// --- The tool -----------------------------------------------------------------------------

namespace {

constexpr std::int32_t TapeReserve = 1024;
constexpr int TapeWidth = 17;
const Text KeyHelp = Text("Enter equation ") + '\xBA' + " Tab between windows " + '\xBA' +
                     " Scroll or edit tape " + '\xBA' + " <Esc> to end";

// Num Lock on while the calculator is open, given back however it ends.
struct NumLockHeld {
    NumLockHeld() : before(NumLockOn()) { SetNumLock(true); }
    ~NumLockHeld() { SetNumLock(before); }
    bool before;
};

enum class TapeExit { Display, Close };

class CalculatorTool {
public:
    CalculatorTool()
        : tape_(TapeWidth),
          view_(5, 61, 16, 15, PaletteAttr(9), PaletteAttr(4)),
          editor_(&tape_, &view_, TapeReserve),
          engine_([this](const Text& typed) { Type(typed); }) {}
    // The windows close in the reverse order of opening: the tape's first.
    ~CalculatorTool() {
        view_.Close();
        window_.reset();
        keyHelp_.reset();
    }

    bool Open();
    void Run(TextBuffer& clipboard);

private:
    void Type(const Text& typed);
    void ShowDisplay();
    TapeExit RunTape(KeyText key);
    void TidyTapeEnd();
    bool AskCopy();

    TextBuffer tape_;
    TextView view_;
    Editor editor_;
    CalculatorEngine engine_;
    std::unique_ptr<Window> keyHelp_;
    std::unique_ptr<Window> window_;
};

bool CalculatorTool::Open() {
    keyHelp_ = OpenWindow(ScreenRows, 1, ScreenCols, 1);
    window_ = OpenWindow(4, 60, 19, 20);
    if (!keyHelp_ || !window_) return false;
    keyHelp_->SetColor(0x70);
    keyHelp_->Fill(' ');
    keyHelp_->WriteAt(2, 1, KeyHelp);
    window_->SetColor(0x07);
    window_->Fill(' ');
    window_->Border(DoubleFrame);
    window_->WriteAt(1, 16, Text(1, '\xDA') + Text(15, '\xC4') + '\xBF');
    window_->WriteAt(1, 17, Text(1, '\xB3') + Text(15, ' ') + '\xB3');
    window_->WriteAt(1, 18, Text(1, '\xC0') + Text(15, '\xC4') + '\xD9');
    // The tape's window opens over the calculator's, so the tape shows inside its frame.
    if (!view_.Open()) return false;
    Type("Calculator Tape\r");
    return true;
}

void CalculatorTool::Type(const Text& typed) {
    for (std::size_t i = 0; i < typed.size(); ++i) editor_.HandleKey(Text(1, static_cast<char>(typed[i])));
    editor_.Flush();
}

void CalculatorTool::ShowDisplay() {
    window_->WriteAt(2, 17, engine_.DisplayText() + " ");
    window_->GotoXY(15, 17);
}

void CalculatorTool::TidyTapeEnd() {
    const int last = std::max(tape_.LineCount(), 1);
    editor_.line = last;
    Text text = tape_.LineText(last);
    std::size_t length = text.size();
    while (length > 0 && text[length - 1] == ' ') --length;
    tape_.DeleteToEnd(last, static_cast<int>(length) + 1);
    view_.MarkLine(last, 1, TapeWidth);
    editor_.col = static_cast<int>(length) + 1;
    if (length > 0) editor_.HandleKey("\r");
    editor_.SyncCursor();
    editor_.Flush();
}

// Keys go to the tape's editor until Esc (the calculator closes), Tab, or Down on the last
// line. Either way back, the cursor goes to the end of the tape first, so what the display
// adds next starts on a line of its own.
TapeExit CalculatorTool::RunTape(KeyText key) {
    editor_.SyncCursor();
    editor_.Flush();
    for (;;) {
        if (!key.empty()) {
            if (key == KeyEsc) return TapeExit::Close;
            if (key == KeyTab || (key == KeyDown && editor_.line >= tape_.LineCount())) {
                TidyTapeEnd();
                return TapeExit::Display;
            }
            if (key == KeyF1) ShowFieldHelp("TlCalc"_help);
            else editor_.HandleKey(key, IsGlyphKey(key, LastScan));
            editor_.Flush();
        }
        key = WaitForInput();
        TakeRightClick(key);
    }
}

bool CalculatorTool::AskCopy() {
    std::uint8_t choice = 0;
    KeyText key;
    {
        Dialog dialog(38, 7);
        dialog.WriteAt(2, 1, "Copy Calculator tape to Clipboard?");
        dialog.Add(std::make_unique<ButtonBar>(12, 3, choice, 2, " Yes  No ", 5, "Calc1"_help));
        dialog.DrawAll();
        dialog.Run(key);
    }
    return key != KeyEsc && choice == 0;
}

void CalculatorTool::Run(TextBuffer& clipboard) {
    for (bool open = true; open;) {
        ShowDisplay();
        KeyText key = WaitForInput();
        if (TakeRightClick(key) || key == KeyEsc) break;
        if (key == KeyF1) {
            ShowFieldHelp("TlCalc"_help);
        } else if (key == KeyUp || key == KeyTab) {
            open = RunTape(Text()) == TapeExit::Display;
        } else if (key == MouseKey) {
            // A click in the tape goes there, with the cursor at the click.
            const ScreenArea& tapeArea = *view_.window;
            const bool inTape = LeftClicks > 0 && LeftReleaseCol >= tapeArea.Col &&
                                LeftReleaseCol < tapeArea.Col + tapeArea.Width && LeftReleaseRow >= tapeArea.Row &&
                                LeftReleaseRow < tapeArea.Row + tapeArea.Height;
            if (inTape) open = RunTape(MouseKey) == TapeExit::Display;
            else LeftClicks = 0;
        } else if (!engine_.Key(key)) {
            RefuseBeep();
        }
    }
    if (AskCopy()) {
        clipboard.Reset();
        for (int n = 1; n <= tape_.LineCount(); ++n)
            if (!clipboard.AppendLine(tape_.LineChars(n))) break;
    }
}

}  // namespace

void RunCalculator(TextBuffer& clipboard) {
    NumLockHeld numLock;
    CalculatorTool tool;
    if (tool.Open()) tool.Run(clipboard);
}

void CalculatorCommand() {
    if (TheMainEditor) RunCalculator(*TheMainEditor->clipboard);
}

}  // namespace quirls
