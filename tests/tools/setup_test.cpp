// The Set Up menu's dialogs driven by keys on the headless screen over a real data file:
// what OK, Esc and Cancel leave in the settings, what takes effect at once, the warnings,
// the printer strings' readable form and the security dialog's password.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/password.h"
#include "datafile/settings.h"
#include "platform/country.h"
#include "platform/headless.h"
#include "tests/tools/tools_fixture.h"
#include "tools/setup.h"
#include "tui/dialog.h"

namespace quirls {
namespace {

// The tests queue every key before they call a dialog. The call then runs on those keys and
// returns once one of them closes it, so the order of a queue is the whole script of a test.
const KeyText Enter = "\r";
const KeyText Esc = "\x1b";
const KeyText Tab = "\t";
const KeyText Space = " ";
const KeyText Backspace = "\b";
const KeyText F1 = ExtendedKey(ScanF1);
const KeyText CtrlY = "\x19";

// Holds the rows of the last shot only, because TakeShot empties it first. A check made after a
// second F1 therefore cannot pass on text left from the first.
std::vector<Text> Shot;
// Installed as the dialogs' help handler, so an F1 in the queued keys copies the screen while the
// dialog is still open. After the dialog call returns it would be too late to look.
void TakeShot(const Text&) {
    Shot.clear();
    for (int row = 1; row <= ScreenRows; ++row) Shot.push_back(ScreenRowText(row));
}
// Looks for the text inside one row at a time, so a phrase that runs over two rows is not found.
bool ShotHas(std::string_view text) {
    return std::any_of(Shot.begin(), Shot.end(), [&](const Text& row) { return row.bytes().find(text) != std::string_view::npos; });
}

void Keys(std::initializer_list<KeyText> keys) {
    for (const KeyText& k : keys) QueueKey(k);
}
void Tabs(int n) {
    for (int i = 0; i < n; ++i) QueueKey(Tab);
}
// Enter leaves a field for the OK/Cancel bar, where a second Enter is OK.
void Ok() { Keys({Enter, Enter}); }

class SetupTest : public testing::ToolsTest {
protected:
    // The base fixture is set up first. The hooks and Country are global, so they are set for each
    // test here and put back in TearDown.
    void SetUp() override {
        ToolsTest::SetUp();
        Shot.clear();
        SetDialogHelp(TakeShot);
        // A fixed answer of no keeps the video tests from depending on what the machine running
        // them would answer.
        SetMultitaskerQuery([] { return false; });
        Country = CountryInfo{};
    }
    void TearDown() override {
        // Keys left over mean that a dialog closed earlier than the test planned. This has to be
        // asked before the queue is cleared, and clearing it keeps the leftovers out of the next
        // test.
        EXPECT_FALSE(KeyWaiting()) << "a dialog left keys unread";
        ClearInputQueue();
        SetMultitaskerQuery(nullptr);
        SetDialogHelp(nullptr);
        CloseDataFile();
        Country = CountryInfo{};
        ToolsTest::TearDown();
    }
    // Searches the raw bytes of the whole file, whatever record they lie in. An empty text would
    // be found in any file that has bytes, so the argument must not be empty.
    bool FileHolds(const Text& what) {
        std::vector<std::uint8_t> bytes = testing::ReadAll(file), w(what.bytes().begin(), what.bytes().end());
        return std::search(bytes.begin(), bytes.end(), w.begin(), w.end()) != bytes.end();
    }
};

// --- Program options ------------------------------------------------------------------------

TEST_F(SetupTest, OptionsVideoTakesEffectAtOnceAndColorsOnlyWarn) {
    // Puts direct video in force first, so that the false expected after the dialog can only come
    // from the changed option.
    ApplyVideoSetting();
    ASSERT_TRUE(DirectVideoSetting());
    Tabs(5);
    Keys({Space});   // "Use BIOS Video writes:" No -> Yes
    Keys({Tab, Space});   // "Colors:" Force Mono -> Force Color
    Ok();
    SetupQuirlsDialog();
    EXPECT_EQ(Settings.BiosVideo, 1);
    EXPECT_FALSE(DirectVideoSetting());
    EXPECT_EQ(Settings.Colors, 1);
    EXPECT_EQ(testing::Warnings(), std::vector<std::string>{"Restart to view new colors"});
}

TEST_F(SetupTest, OptionsWarnWhenAlarmIsOnWithoutTheStartupCheck) {
    Tabs(3);
    Keys({Space});   // "Alarm on due reminder"
    Ok();
    SetupQuirlsDialog();
    EXPECT_EQ(Settings.AlarmOnDue, 1);
    EXPECT_EQ(testing::Warnings(), std::vector<std::string>{"Alarm works best with Check Reminders ON"});

    // The warnings add up over dialog runs, so the one from the first run must go before the
    // second run can be shown to give none. The alarm option is still on from that first run.
    testing::Warnings().clear();
    Keys({Space});   // "Check for reminders at startup" on as well: no warning
    Ok();
    SetupQuirlsDialog();
    EXPECT_EQ(Settings.CheckReminders, 1);
    EXPECT_TRUE(testing::Warnings().empty());
}

TEST_F(SetupTest, OptionsEscapePutsEveryFieldBack) {
    const SettingsRecord before = Settings;
    // Space changes each of the seven fields in turn before Esc, so a field that is not restored
    // shows up in the comparison below.
    Keys({Space, Tab, Space, Tab, Space, Tab, Space, Tab, Space, Tab, Space, Tab, Space, Esc});
    SetupQuirlsDialog();
    // Comparing the encoded records covers every stored field at once, including those no other
    // test here names.
    std::uint8_t a[SettingsRecordSize], b[SettingsRecordSize];
    Settings.Encode(a);
    before.Encode(b);
    EXPECT_TRUE(std::equal(a, a + SettingsRecordSize, b));
    EXPECT_TRUE(testing::Warnings().empty());
    EXPECT_TRUE(DirectVideoSetting());
}

// --- Dialer -------------------------------------------------------------------------------

TEST_F(SetupTest, DialerSetsPortAndStringsAndCancelKeepsThem) {
    // Ctrl-Y matters because the field opens with the stored string in it; the typed characters
    // have to replace that string, not join it.
    Keys({Space, Space, Tab, CtrlY});   // COM2:, then the init string emptied
    QueueKeys("AT&F");
    Keys({Tab, CtrlY});
    QueueKeys("ATDT");
    Ok();
    SetupDialerDialog();
    EXPECT_EQ(Settings.DialerPort, 2);
    EXPECT_EQ(Settings.ModemInit, Text("AT&F"));
    EXPECT_EQ(Settings.ModemDial, Text("ATDT"));

    Keys({Space, Tab});
    QueueKeys("XYZ");
    Keys({Tab, Tab, Tab, Enter});   // past the dial string and OK to Cancel
    SetupDialerDialog();
    EXPECT_EQ(Settings.DialerPort, 2);
    EXPECT_EQ(Settings.ModemInit, Text("AT&F"));
}

TEST_F(SetupTest, DialerStringsStopAtEightCharacters) {
    // Twelve characters are typed and the first eight stay: "ATZ" and "12345". The "6789" is
    // dropped and does not run on into the dial string's field.
    Keys({Tab, CtrlY});
    QueueKeys("ATZ123456789");
    Ok();
    SetupDialerDialog();
    EXPECT_EQ(Settings.ModemInit, Text("ATZ12345"));
}

// --- Country ------------------------------------------------------------------------------

TEST_F(SetupTest, CountryOverrideAppliesAtOnceAndOffReadsTheLocaleAgain) {
    // Both separators are planted with values the override does not use, so the '/' and '.'
    // expected below prove that the dialog replaced them.
    Country.DateSeparator = '.';
    Country.DecimalSeparator = ',';
    Keys({Space, Tab, Space});   // override on, D/M/YY
    Ok();
    SetupCountryDialog();
    EXPECT_EQ(Settings.OverrideCountry, 1);
    EXPECT_EQ(Settings.DateFormat, 1);
    EXPECT_EQ(Country.DateOrder, 1);
    EXPECT_EQ(Country.DateSeparator, '/');
    EXPECT_EQ(Country.DecimalSeparator, '.');
    EXPECT_EQ(Country.ThousandsSeparator, ',');
    EXPECT_NE(Country.Clock24, 0);

    Keys({Space});   // override off: the locale's information again (C: month first)
    Ok();
    SetupCountryDialog();
    EXPECT_EQ(Settings.OverrideCountry, 0);
    EXPECT_EQ(Country.DateOrder, 0);
}

TEST_F(SetupTest, CountryEscapeChangesNothing) {
    // The same keys that switch the override on in the test above, but ended by Esc: neither the
    // settings nor the live Country may change.
    Keys({Space, Tab, Space, Esc});
    SetupCountryDialog();
    EXPECT_EQ(Settings.OverrideCountry, 0);
    EXPECT_EQ(Settings.DateFormat, 0);
    EXPECT_EQ(Country.DateOrder, 0);
}

// --- Printer ------------------------------------------------------------------------------

TEST(PrinterCodes, ReadableFormBothWays) {
    // The length is given apart from the string because the "\x00" row holds a zero byte, which
    // would end a C string at length 0. "#" is written as its own code, 35, so that a "#" in the
    // raw bytes cannot be taken for the start of a code; a "$" alone needs no such care.
    struct Case { const char* raw; std::size_t rawLength; const char* readable; } cases[] = {
        {"\x1b" "E", 2, "#27$E"},
        {"#", 1, "#35$"},
        {"\x1b(s3B\r\n", 7, "#27$(s3B#13$#10$"},
        {"", 0, ""},
        {"\x00", 1, "#0$"},
        {"A$B", 3, "A$B"},
    };
    for (const Case& c : cases) {
        Text raw = Text::FromBytes(std::string_view(c.raw, c.rawLength));
        EXPECT_EQ(PrinterCodesReadable(raw), Text(c.readable)) << c.readable;
        EXPECT_EQ(PrinterCodesFromReadable(c.readable), raw) << c.readable;
    }
}

TEST(PrinterCodes, TextThatIsNoCodeStaysAsTyped) {
    // A code is "#", at least one digit and "$" with nothing between them. In "##27$" the first
    // "#" is followed by no digit and stays, and the second one starts the code for byte 27.
    struct Case { const char* typed; const char* stored; } cases[] = {
        {"#27", "#27"}, {"#$", "#$"}, {"#2a$", "#2a$"}, {"# 27$", "# 27$"}, {"##27$", "#\x1b"},
        {"#300$", ","},             // the low 8 bits: 300 - 256 = 44
        {"#35$27$", "#27$"},        // the "#" a code gives starts no code
        {"x#27$y#7$", "x\x1by\x07"},
    };
    for (const Case& c : cases) EXPECT_EQ(PrinterCodesFromReadable(c.typed), Text(c.stored)) << c.typed;
}

TEST(PrinterCodes, EveryByteComesBackThroughTheReadableForm) {
    // Goes through the 256 byte values in batches of 40: 0 to 39, 40 to 79 and so on. The last
    // batch starts at 240 and is cut to 16 values by the min.
    for (int from = 0; from < 256; from += 40) {
        Text raw;
        for (int c = from; c < std::min(from + 40, 256); ++c) raw += static_cast<char>(c);
        EXPECT_EQ(PrinterCodesFromReadable(PrinterCodesReadable(raw)), raw) << from;
    }
}

TEST_F(SetupTest, PrinterDialogCancelledOrLeftAloneKeepsBothStringsByteForByte) {
    // Forty control codes read as 160 characters, more than the field shows.
    Settings.PrinterSetup = Text(40, '\x1b');
    // The text "#35$" inside the stored bytes is the hard case. It is shown as "#35$35$" and read
    // back as "#35$"; shown unchanged, it would come back as a single "#".
    Settings.PrinterReset = Text::FromBytes("#\x1b#35$\x7f\xff");
    const Text setup = Settings.PrinterSetup, reset = Settings.PrinterReset;
    // Esc gives the dialog up, while the other two key lists pass through both string fields
    // before they close it. Neither way may alter a byte, even where the readable form is wider
    // than the field.
    for (auto keys : {std::vector<KeyText>{Esc}, std::vector<KeyText>{Tab, Tab, Tab, Enter},
                      std::vector<KeyText>{Tab, Tab, Enter, Enter}}) {
        for (const KeyText& k : keys) QueueKey(k);
        PrinterSetupDialog();
        EXPECT_EQ(Settings.PrinterSetup, setup);
        EXPECT_EQ(Settings.PrinterReset, reset);
    }
}

TEST_F(SetupTest, PrinterSetupStringTypedReadablyIsStoredAsBytes) {
    Keys({Space, Tab});   // LPT2:, then the setup string
    QueueKeys("#27$E");
    Keys({Tab});
    QueueKeys("#27$@#12$");
    // F1 comes before OK, so the shot shows the reset string as it was typed, not yet turned into
    // bytes.
    Keys({F1});
    Ok();
    PrinterSetupDialog();
    EXPECT_EQ(Settings.PrinterPort, 1);
    // The "E" is written as \x45 because an E straight after \x1b would be read as a further hex
    // digit of the same escape.
    EXPECT_EQ(Settings.PrinterSetup, Text::FromBytes("\x1b\x45"));
    EXPECT_EQ(Settings.PrinterReset, Text::FromBytes("\x1b@\x0c"));
    EXPECT_TRUE(ShotHas("#27$@#12$"));
    EXPECT_TRUE(ShotHas("Press F1 for how to enter control codes"));

    // Opened again, the dialog shows the readable form of what is stored.
    Keys({Tab, F1, Esc});
    PrinterSetupDialog();
    EXPECT_TRUE(ShotHas("#27$E"));
    EXPECT_EQ(Settings.PrinterSetup, Text::FromBytes("\x1b\x45"));
}

TEST_F(SetupTest, PrinterStringLongerThanItsFieldIsCut) {
    Settings.PrinterSetup = Text(40, '\x1b');
    // Overwriting each code's "#27$" with "ABCD" would make 160 bytes.
    Keys({Tab, ExtendedKey(ScanIns)});
    for (int i = 0; i < 40; ++i) QueueKeys("ABCD");
    // The second Ins undoes the first, so the test does not end with overwriting switched on.
    Keys({ExtendedKey(ScanIns)});
    Ok();
    PrinterSetupDialog();
    // Of the 160 plain characters typed, the first 40 are kept, which is "ABCD" ten times.
    Text expected;
    for (int i = 0; i < 10; ++i) expected += "ABCD";
    EXPECT_EQ(Settings.PrinterSetup, expected);
}

// --- Security -----------------------------------------------------------------------------

TEST_F(SetupTest, SecuritySetsAHashedPasswordShownAsStars) {
    QueueKeys("Opal7x");
    Keys({F1});
    Ok();
    SetupSecurityDialog();
    EXPECT_TRUE(IsHashedPassword(Settings.Password));
    // Typed as "Opal7x" and matched as "OPAL7X": the case of the letters does not count.
    EXPECT_TRUE(PasswordMatches(Settings.Password, "OPAL7X"));
    // The blanks on both sides make this exactly six stars, one for each character typed.
    EXPECT_TRUE(ShotHas(" ****** "));
    EXPECT_FALSE(ShotHas("Opal7x"));
    EXPECT_TRUE(ShotHas("Set system password:  Leave blank for no password required."));
    // On disk at once, in no readable form.
    EXPECT_TRUE(FileHolds(Settings.Password));
    CloseDataFile();
    // Looks for the password as typed and in capitals, each both plain and scrambled, in the file
    // as it stands after closing.
    for (const Text& form : {Text("Opal7x"), Text("OPAL7X"), ScrambleText("Opal7x"), ScrambleText("OPAL7X")})
        EXPECT_FALSE(FileHolds(form));
    ASSERT_EQ(OpenDataFile(file), 0);
}

TEST_F(SetupTest, SecurityFieldStartsEmptyAndUntouchedKeepsThePassword) {
    ASSERT_TRUE(MakeStoredPassword("Opal7x", Settings.Password));
    const Text stored = Settings.Password;
    // `kept` asks whether the stored bytes are the same as before, and `matches` names a password
    // that must fit afterwards. Backspace in the empty field counts as an edit, so OK then removes
    // the password, whereas an untouched empty field leaves it alone.
    struct Case { std::vector<KeyText> keys; bool kept; const char* matches; } cases[] = {
        {{Enter, Enter}, true, "Opal7x"},                      // OK untouched
        {{Tab, Space, Enter, Enter}, true, "Opal7x"},          // only the check box changed
        {{"n", "e", "w", Esc}, true, "Opal7x"},                // Esc after typing a new one
        {{"n", "e", "w", Tab, Tab, Tab, Enter}, true, "Opal7x"},   // Cancel
        {{"n", "e", "w", Enter, Enter}, false, "NEW"},         // a new one typed
        {{Backspace, Enter, Enter}, false, ""},                // cleared: no password
    };
    for (const Case& c : cases) {
        // Each case starts from the same stored password, since the last two replace or remove it.
        Settings.Password = stored;
        for (const KeyText& k : c.keys) QueueKey(k);
        SetupSecurityDialog();
        EXPECT_EQ(Settings.Password == stored, c.kept) << c.matches;
        EXPECT_TRUE(PasswordMatches(Settings.Password, c.matches)) << c.matches;
    }
    // Rests on the clearing case being the last in the table.
    EXPECT_TRUE(Settings.Password.empty());
}

TEST_F(SetupTest, SecurityEncryptionDefaultFollowsOkAndEscape) {
    // The escaped run must leave the option at 0, or the single Space of the second run would
    // switch it off instead of on.
    Keys({Tab, Space, Esc});
    SetupSecurityDialog();
    EXPECT_EQ(Settings.EncryptDefault, 0);
    Keys({Tab, Space, Enter, Enter});
    SetupSecurityDialog();
    EXPECT_EQ(Settings.EncryptDefault, 1);
    // Tab passed over the empty password field both times, and OK must not make a password out of
    // that.
    EXPECT_TRUE(Settings.Password.empty());
}

}  // namespace
}  // namespace quirls
