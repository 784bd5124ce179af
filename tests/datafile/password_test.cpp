// The system password's stored forms: the salted hash, the old scrambled form, and the
// rewrite of the password in the settings block on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "datafile/password.h"
#include "fixture.h"

namespace quirls::testing {
namespace {

Text Stored(const Text& typed) {
    Text stored;
    EXPECT_TRUE(MakeStoredPassword(typed, stored));
    return stored;
}

bool Contains(const std::vector<std::uint8_t>& bytes, const Text& what) {
    std::vector<std::uint8_t> w(what.bytes().begin(), what.bytes().end());
    return std::search(bytes.begin(), bytes.end(), w.begin(), w.end()) != bytes.end();
}

TEST(StoredPassword, HashedFormMatchesInAnyAsciiCaseAndNothingElse) {
    const Text stored = Stored("Opal7x");
    ASSERT_TRUE(IsHashedPassword(stored));
    EXPECT_EQ(stored.size(), 36u);
    EXPECT_EQ(stored.substr(0, 4), PasswordMarker);
    struct Case { Text typed; bool matches; } cases[] = {
        {"Opal7x", true}, {"OPAL7X", true}, {"opal7x", true}, {"oPAL7X", true},
        {"Opal7", false}, {"Opal7x ", false}, {"", false}, {"Opal8x", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PasswordMatches(stored, c.typed), c.matches) << ToUtf8(c.typed);
}

TEST(StoredPassword, OnlyAsciiLettersIgnoreCase) {
    // CP437 82h is e-acute, 90h its capital: the ASCII rule leaves both alone.
    const Text lower = Text::FromBytes("caf\x82"), upper = Text::FromBytes("CAF\x90");
    EXPECT_TRUE(PasswordMatches(Stored(lower), Text::FromBytes("CAF\x82")));
    EXPECT_FALSE(PasswordMatches(Stored(lower), upper));
    EXPECT_FALSE(PasswordMatches(ScrambleText(lower), upper));
}

TEST(StoredPassword, EverySettingGetsItsOwnSaltAndNoReadableForm) {
    const Text a = Stored("secret"), b = Stored("secret");
    EXPECT_NE(a, b);
    for (const Text& form : {Text("secret"), Text("SECRET"), ScrambleText("secret"), ScrambleText("SECRET")})
        EXPECT_EQ(a.find(form), std::string::npos);
}

TEST(StoredPassword, EmptyTextMeansNoPassword) {
    Text stored = "was here";
    ASSERT_TRUE(MakeStoredPassword("", stored));
    EXPECT_TRUE(stored.empty());
    EXPECT_TRUE(PasswordMatches("", ""));
    EXPECT_FALSE(PasswordMatches("", "x"));
}

TEST(StoredPassword, OldScrambledFormMatchesInAnyAsciiCase) {
    const Text old = ScrambleText("Blue42");
    EXPECT_FALSE(IsHashedPassword(old));
    EXPECT_TRUE(PasswordMatches(old, "Blue42"));
    EXPECT_TRUE(PasswordMatches(old, "bLUE42"));
    EXPECT_FALSE(PasswordMatches(old, "Blue4"));
    EXPECT_FALSE(PasswordMatches(old, ""));
    // An old password of 36 characters is still the old form.
    const Text longOld = ScrambleText(Text(36, 'k'));
    EXPECT_FALSE(IsHashedPassword(longOld));
    EXPECT_TRUE(PasswordMatches(longOld, Text(36, 'K')));
}

class PasswordFileTest : public TempDirTest {};

TEST_F(PasswordFileTest, StoringRewritesTheSettingsBlockInPlace) {
    const std::string file = Path("QUIRLS.DAT");
    CreateDataFile(file);
    ASSERT_EQ(OpenDataFile(file), 0);
    Settings.Password = ScrambleText("Blue42");
    CloseDataFile();
    ASSERT_TRUE(Contains(ReadAll(file), ScrambleText("Blue42")));

    ASSERT_EQ(OpenDataFile(file), 0);
    const std::int32_t block = Data.Header.SettingsPos;
    Settings.Password = Stored("Blue42");
    StorePasswordInFile();
    EXPECT_EQ(Data.Header.SettingsPos, block);
    // Before the close: the block on disk holds the new form already, the old one is gone.
    std::vector<std::uint8_t> bytes = ReadAll(file);
    EXPECT_FALSE(Contains(bytes, ScrambleText("Blue42")));
    EXPECT_TRUE(Contains(bytes, Settings.Password));
    AbandonDataFile();
    ASSERT_EQ(OpenDataFile(file), 0);
    EXPECT_TRUE(PasswordMatches(Settings.Password, "blue42"));
    CloseDataFile();
}

// Every close moves the settings record to a fresh block and frees the old one, which held the
// same password. A password changed later must leave no copy of the old one in the file, in
// either stored form, and the file must still reuse the freed blocks.
TEST_F(PasswordFileTest, AReplacedPasswordLeavesNoCopyInTheFile) {
    const std::string file = Path("QUIRLS.DAT");
    CreateDataFile(file);
    for (const Text& old : {ScrambleText("Blue42"), Stored("Blue42")}) {
        SCOPED_TRACE(IsHashedPassword(old) ? "hashed" : "scrambled");
        ASSERT_EQ(OpenDataFile(file), 0);
        Settings.Password = old;
        StorePasswordInFile();
        CloseDataFile();
        for (int close = 0; close < 3; ++close) {
            ASSERT_EQ(OpenDataFile(file), 0);
            CloseDataFile();
        }
        ASSERT_TRUE(Contains(ReadAll(file), old));

        ASSERT_EQ(OpenDataFile(file), 0);
        Settings.Password = Stored("Red7");
        StorePasswordInFile();
        EXPECT_FALSE(Contains(ReadAll(file), old));
        CloseDataFile();
        EXPECT_FALSE(Contains(ReadAll(file), old));
        ASSERT_EQ(OpenDataFile(file), 0);
        EXPECT_TRUE(PasswordMatches(Settings.Password, "red7"));
        CloseDataFile();
    }
    // The closes reuse the wiped blocks: the file does not grow with every close.
    const std::size_t size = ReadAll(file).size();
    for (int close = 0; close < 5; ++close) {
        ASSERT_EQ(OpenDataFile(file), 0);
        CloseDataFile();
    }
    EXPECT_EQ(ReadAll(file).size(), size);
}

}  // namespace
}  // namespace quirls::testing
