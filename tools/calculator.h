// The calculator with its paper tape (Tools, Calculator).
//
// Numbers are typed into a one-line display and combined strictly from left to right with
// + - * /; every number entered and every total is also typed into the tape, a small
// editor beside the display that the user can scroll and edit. While the calculator is
// open Num Lock is on, so the numeric keypad types digits, point, operators and Enter; the
// state it had is given back on close. Nothing is stored in the data file.
#pragma once

#include <functional>

#include "platform/keyboard.h"
#include "platform/text.h"

namespace quirls {

class TextBuffer;

// The arithmetic, the entry and the tape's texts, apart from the screen. The entry keeps
// its decimal separator as a point; the display and the tape show the country's.
class CalculatorEngine {
public:
    // What the tape receives, typed: characters, "\r" for Enter.
    using TapeSink = std::function<void(const Text& typed)>;
    explicit CalculatorEngine(TapeSink tape) : tape_(std::move(tape)) {}

    // The keys of the display: digits, "." and the country's decimal separator, Backspace,
    // "C", the operators and "=" (Enter is "="). Other keys change nothing. Every key ends
    // with the entry read into the current value. False for a key refused with a beep (a
    // digit that would not show in the display).
    bool Key(const KeyText& key);

    // The display's 14 places: the entry's first 14 characters, right-aligned.
    Text DisplayText() const;
    const Text& Entry() const { return entry_; }
    double Value() const { return x_; }
    char Pending() const { return pending_; }

    static constexpr std::size_t DisplayWidth = 14;

private:
    void Operate(char op);
    void ReadEntry();

    TapeSink tape_;
    Text entry_;
    double x_ = 0, a_ = 0;
    char pending_ = ' ';
    bool fresh_ = false;   // the entry shows a result: a digit starts a new number
};

// X in a field of 12 with two decimals (to about 12 significant digits, halves rounded away
// from zero) and the country's decimal separator.
Text FormatCalculatorValue(double x);
// The tape's form of a formatted value: the country's thousands separator before the last
// 6 characters when |X| > 999.999 and before the last 10 when |X| > 999,999.999, each
// taking the place of a leading blank where there is one.
Text WithThousands(const Text& formatted, double x);

// The whole tool, over the main editor's clipboard (Yes at the closing question fills it).
void CalculatorCommand();
// The same with the clipboard to fill given (tests).
void RunCalculator(TextBuffer& clipboard);

}  // namespace quirls
