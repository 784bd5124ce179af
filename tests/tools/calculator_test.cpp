// The calculator: its arithmetic and the tape's texts (engine), and the tool on the
// headless screen: the keypad as a numeric keypad, the tape, the closing question.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/textbuffer.h"
#include "platform/country.h"
#include "platform/headless.h"
#include "idlescript.h"
#include "tools/calculator.h"
#include "tui/dialog.h"

namespace quirls {
namespace {

// The tape as the engine typed it, cut into lines at each Enter.
struct TapeLines {
    std::vector<std::string> lines{""};
    void operator()(const Text& typed) {
        for (std::size_t i = 0; i < typed.size(); ++i) {
            if (typed[i] == '\r') lines.emplace_back();
            else lines.back() += static_cast<char>(typed[i]);
        }
    }
};

class CalculatorEngineTest : public ::testing::Test {
protected:
    void SetUp() override { Country = CountryInfo{}; }
    void TearDown() override { Country = CountryInfo{}; }
    // Types each character as a key; true when none was refused.
    bool Type(const std::string& keys) {
        bool all = true;
        for (char c : keys) all = engine.Key(Text(1, c)) && all;
        return all;
    }
    TapeLines tape;
    CalculatorEngine engine{[this](const Text& t) { tape(t); }};
};

TEST_F(CalculatorEngineTest, TwelvePlusThirtyWritesTheOperandsTheDashesAndTheTotal) {
    Type("12+30=");
    EXPECT_EQ(tape.lines, (std::vector<std::string>{
                              "          12.00",
                              " +        30.00",
                              "      ----------",
                              "          42.00",
                              "",
                              "",
                          }));
    EXPECT_EQ(engine.DisplayText(), Text("         42.00"));
    EXPECT_EQ(engine.Value(), 42);
    EXPECT_EQ(engine.Pending(), ' ');
}

TEST_F(CalculatorEngineTest, OperationsGoLeftToRightAndResultsCarryOn) {
    struct Case { const char* keys; double value; const char* display; } cases[] = {
        {"5*=", 25, "         25.00"},          // nothing new typed: the result is the operand
        {"2+3*4=", 20, "         20.00"},       // strictly left to right
        {"10-12=", -2, "         -2.00"},
        {"7.5/2=", 3.75, "          3.75"},
        {"1+2=3=", 3, "          3.00"},        // a digit after a total starts a new number
        {"1+2=+4=", 7, "          7.00"},       // an operator goes on with the total
        {"12.=", 12, "         12.00"},         // a trailing point is still a number
        {"1..5+1=", 2.5, "          2.50"},     // one decimal separator only
        {"123\b\b4=", 14, "         14.00"},    // Backspace takes the last character
        {"9+9C5=", 5, "          5.00"},        // C clears value, accumulator and operator
        {"10/3=*3=", 9.99, "          9.99"},   // each result counts as the two decimals shown
    };
    for (const Case& c : cases) {
        CalculatorEngine e{[](const Text&) {}};
        for (const char* k = c.keys; *k; ++k) e.Key(Text(1, *k));
        EXPECT_DOUBLE_EQ(e.Value(), c.value) << c.keys;
        EXPECT_EQ(e.DisplayText(), Text(c.display)) << c.keys;
    }
}

TEST_F(CalculatorEngineTest, TapeShowsThousandsSeparators) {
    struct Case { const char* keys; const char* line; } cases[] = {
        {"1234.5=", "       1,234.50"},
        {"1234567=", "   1,234,567.00"},
        {"999.99=", "         999.99"},
        {"12345678=", "   12,345,678.00"},        // every digit kept when the field is full
        {"1234567890=", "   1234,567,890.00"},    // no third separator
    };
    for (const Case& c : cases) {
        TapeLines t;
        CalculatorEngine e{[&](const Text& typed) { t(typed); }};
        for (const char* k = c.keys; *k; ++k) e.Key(Text(1, *k));
        EXPECT_EQ(t.lines[0], c.line) << c.keys;
    }
    EXPECT_EQ(WithThousands(FormatCalculatorValue(-1234.5), -1234.5), Text("   -1,234.50"));
}

TEST_F(CalculatorEngineTest, DivisionByZeroWritesItsLineAndGivesZero) {
    Type("7/0=");
    EXPECT_EQ(tape.lines, (std::vector<std::string>{
                              "           7.00",
                              " /         0.00",
                              "Divide by 0",
                              "      ----------",
                              "           0.00",
                              "",
                              "",
                          }));
    EXPECT_EQ(engine.DisplayText(), Text("          0.00"));
}

// The display shows an entry's first 14 characters: a result whose whole part is longer
// would show as a number some powers of ten smaller, so it is an overflow (as is one beyond
// the real type); one that fits loses at most its decimals there.
TEST(CalculatorDisplay, AResultWhoseWholePartDoesNotFitIsAnOverflow) {
    struct Case {
        const char* keys;
        const char* shown;   // the display after them
        bool overflow;
    } cases[] = {
        {"9999999*9999999=", "99999980000000", false},    // 14 digits: shown whole, decimals cut
        {"99999999*99999999=", "          0.00", true},   // 16 digits
        {"10000000*10000000=", "          0.00", true},   // 1e14: 15 digits
        {"0-9999999*999999=", "-9999989000000", false},   // a sign and 13 digits
        {"0-9999999*9999999=", "          0.00", true},   // a sign and 14 digits
        // Fourteen nines, kept to 12 significant digits, are 1e14; so is the product.
        {"99999999999999*99999999999999*99999999999999=", "          0.00", true},
    };
    for (const Case& c : cases) {
        TapeLines tape;
        CalculatorEngine engine([&](const Text& t) { tape(t); });
        for (char ch : std::string(c.keys)) engine.Key(Text(1, ch));
        EXPECT_EQ(engine.DisplayText(), Text(c.shown)) << c.keys;
        EXPECT_EQ(std::count(tape.lines.begin(), tape.lines.end(), "Overflow"), c.overflow ? 1 : 0) << c.keys;
    }
}

TEST_F(CalculatorEngineTest, EntryStopsWhereTheDisplayEnds) {
    EXPECT_TRUE(Type("12345678901234"));
    EXPECT_FALSE(Type("5"));
    EXPECT_EQ(engine.DisplayText(), Text("12345678901234"));
    EXPECT_DOUBLE_EQ(engine.Value(), 12345678901234.0);
}

TEST_F(CalculatorEngineTest, CommaCountryTypesAndShowsCommas) {
    Country.DecimalSeparator = ',';
    Country.ThousandsSeparator = '.';
    Type("1234.5");
    EXPECT_EQ(engine.DisplayText(), Text("        1234,5"));
    Type("+0,5=");
    EXPECT_EQ(tape.lines[0], "       1.234,50");
    EXPECT_EQ(tape.lines[1], " +         0,50");
    EXPECT_EQ(tape.lines[3], "       1.235,00");
    EXPECT_EQ(engine.DisplayText(), Text("       1235,00"));
    EXPECT_EQ(engine.Value(), 1235);
}

TEST(CalculatorFormat, TwoDecimalsInAFieldOfTwelve) {
    struct Case { double x; const char* text; } cases[] = {
        {0, "        0.00"},     {42, "       42.00"},    {1.015, "        1.02"},
        {0.125, "        0.13"}, {-2.5, "       -2.50"},  {0.005, "        0.01"},
        {0.004, "        0.00"}, {-0.004, "        0.00"}, {99.995, "      100.00"},
        {0.1 + 0.2, "        0.30"}, {123456789.125, "123456789.13"},
        {1e15, "1000000000000000.00"},
    };
    Country = CountryInfo{};
    for (const Case& c : cases) EXPECT_EQ(FormatCalculatorValue(c.x), Text(c.text)) << c.x;
}

// --- The tool on the headless screen ------------------------------------------------------

std::string Row(int row) { return ScreenRowUtf8(row); }
std::vector<std::string> Screen() {
    std::vector<std::string> rows;
    for (int row = 1; row <= ScreenRows; ++row) rows.push_back(Row(row));
    return rows;
}

// The keypad in application mode, as xterm and tmux send it.
const char* const KP1 = "\x1bOq";
const char* const KP2 = "\x1bOr";
const char* const KP3 = "\x1bOs";
const char* const KP0 = "\x1bOp";
const char* const KPPlus = "\x1bOk";
const char* const KPStar = "\x1bOj";
const char* const KPEnter = "\x1bOM";
const char* const KPPoint = "\x1bOn";
const KeyText Esc = "\x1b";
const KeyText Tab = "\t";
const KeyText Up = ExtendedKey(ScanUp);
const KeyText Down = ExtendedKey(ScanDown);

class CalculatorToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        Country = CountryInfo{};
        clipboard.AppendLine("kept");
    }
    void TearDown() override {
        EXPECT_TRUE(script.Done()) << "steps left";
        EXPECT_FALSE(KeyWaiting());
        ClearInputQueue();
    }
    static void Keys(std::initializer_list<KeyText> keys) {
        for (const KeyText& k : keys) QueueKey(k);
    }
    static void Input(std::initializer_list<const char*> bytes) {
        for (const char* b : bytes) QueueInput(b);
    }
    std::vector<std::string> Clipboard() {
        std::vector<std::string> lines;
        for (int n = 1; n <= clipboard.LineCount(); ++n) lines.emplace_back(clipboard.LineChars(n));
        return lines;
    }
    testing::IdleScript script;
    TextBuffer clipboard{80};
    std::vector<std::string> shot;
};

TEST_F(CalculatorToolTest, KeypadTypesTheSumAndYesCopiesTheTape) {
    ASSERT_FALSE(NumLockOn());
    script.Set({
        [] { Input({KP1, KP2, KPPlus, KP3, KP0, KPEnter}); },
        [&] { shot = Screen(); Keys({Esc}); },
        [&] { Keys({"\r"}); },   // Yes is preset
    });
    RunCalculator(clipboard);
    EXPECT_FALSE(NumLockOn());   // given back
    ASSERT_EQ(shot.size(), 25u);
    // The display inside its box, the tape beside it, the key help on the last row.
    EXPECT_EQ(shot[3], std::string(59, ' ') + "\u2554" + [] { std::string s; for (int i = 0; i < 17; ++i) s += "\u2550"; return s; }() + "\u2557");
    EXPECT_EQ(shot[20], std::string(59, ' ') + "\u2551\u2502         42.00 \u2502\u2551");
    EXPECT_EQ(shot[4], std::string(59, ' ') + "\u2551Calculator Tape  \u2551");
    EXPECT_EQ(shot[5], std::string(59, ' ') + "\u2551          12.00  \u2551");
    EXPECT_EQ(shot[6], std::string(59, ' ') + "\u2551 +        30.00  \u2551");
    EXPECT_EQ(shot[7], std::string(59, ' ') + "\u2551      ---------- \u2551");
    EXPECT_EQ(shot[8], std::string(59, ' ') + "\u2551          42.00  \u2551");
    EXPECT_EQ(shot[24], " Enter equation \u2551 Tab between windows \u2551 Scroll or edit tape \u2551 <Esc> to end");
    EXPECT_EQ(Clipboard(), (std::vector<std::string>{"Calculator Tape", "          12.00", " +        30.00",
                                                     "      ----------", "          42.00", "", ""}));
    // Everything the calculator covered is back.
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), "") << row;
}

TEST_F(CalculatorToolTest, NumLockThatWasOnStaysOnAndEscAtTheQuestionKeepsTheClipboard) {
    SetNumLock(true);
    script.Set({
        [] { Input({KP1, KPPoint, KP2, KPStar, KP2, KPEnter}); },
        [&] { shot = Screen(); Keys({Esc}); },
        [] { Keys({Esc}); },
    });
    RunCalculator(clipboard);
    EXPECT_TRUE(NumLockOn());
    EXPECT_NE(shot[20].find("2.40"), std::string::npos) << shot[20];
    EXPECT_EQ(Clipboard(), std::vector<std::string>{"kept"});
    SetNumLock(false);
}

TEST_F(CalculatorToolTest, NoAtTheQuestionKeepsTheClipboard) {
    script.Set({[] { QueueKeys("5*="); Keys({Esc}); }, [&] { shot = Screen(); QueueKeys("n"); }});
    RunCalculator(clipboard);
    EXPECT_EQ(Clipboard(), std::vector<std::string>{"kept"});
    bool asked = false;
    for (const std::string& row : shot) asked = asked || row.find("Copy Calculator tape to Clipboard?") != std::string::npos;
    EXPECT_TRUE(asked);
}

TEST_F(CalculatorToolTest, TabGoesToTheTapeAndBackToANewLine) {
    script.Set({[] {
        QueueKeys("12+");
        Keys({Tab});
        QueueKeys("note  ");   // typed at the tape's end; the trailing blanks go on Tab
        Keys({Tab});
        QueueKeys("1=");
        Keys({Up, Up, Down, Down});   // Down on the last line: back to the display
        QueueKeys("+1=");
        Keys({Esc, "\r"});
    }});
    RunCalculator(clipboard);
    EXPECT_EQ(Clipboard(), (std::vector<std::string>{
                               "Calculator Tape", "          12.00", "note", " +         1.00", "      ----------",
                               "          13.00", "", "          13.00", " +         1.00", "      ----------",
                               "          14.00", "", ""}));
}

TEST_F(CalculatorToolTest, EscInTheTapeAndARightClickCloseTheCalculator) {
    script.Set({[] { Keys({Up, Esc}); }, [] { Keys({Esc}); }});
    RunCalculator(clipboard);
    script.Set({[] { QueueMouseClick(10, 10, true); }, [] { Keys({Esc}); }});
    RunCalculator(clipboard);
    EXPECT_EQ(Clipboard(), std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace quirls
