// The help viewer over a small help file built by the test: paging, the hints, exact keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/headless.h"
#include "platform/report.h"
#include "tui/helpfile.h"
#include "tui/helpview.h"

namespace quirls {
namespace {

namespace fs = std::filesystem;

std::vector<Text> warnings;
void RecordWarning(const Text& text) { warnings.push_back(text); }

// The viewer's waiting loop calls the idle procedure when no key is queued: each call runs
// the next step, which looks at the screen and queues the next key.
std::vector<std::function<void()>> steps;
std::size_t nextStep = 0;
void RunStep() {
    if (nextStep < steps.size()) steps[nextStep++]();
    else QueueKey(Text("\x1b"));
}

class HelpViewer : public ::testing::Test {
protected:
    void SetUp() override {
        StartHeadless();
        warnings.clear();
        steps.clear();
        nextStep = 0;
        SetWarningHandler(RecordWarning);
        SetHelpIdle(RunStep);
        path = fs::temp_directory_path() / ("quirls-helpview-" + std::to_string(::getpid()) + ".hlp");
        std::vector<Text> forty;
        // Lines of 12, so that the widest hint fits the window's interior.
        for (int i = 1; i <= 40; ++i) forty.push_back(PadRight("Line " + NumberToText(i), 12));
        std::string bytes =
            BuildHelpFile({HelpPage{"Long", forty}, HelpPage{"Short", {"Only line"}}, HelpPage{"Zong", {"hidden"}}});
        // Swapping the last two entries puts a real page behind the end entry: never found.
        std::string zong = bytes.substr(2 * HelpEntrySize, HelpEntrySize);
        bytes.replace(2 * HelpEntrySize, HelpEntrySize, bytes.substr(3 * HelpEntrySize, HelpEntrySize));
        bytes.replace(3 * HelpEntrySize, HelpEntrySize, zong);
        std::ofstream(path, std::ios::binary) << bytes;
        SetHelpFile(TextFromPathForTest(path.string()));
    }
    void TearDown() override {
        fs::remove(path);
        SetWarningHandler(nullptr);
        SetHelpIdle(nullptr);
        SetHelpFile("");
    }
    static Text TextFromPathForTest(const std::string& p) { return Text::FromBytes(p); }
    // The row on which the viewer wrote "Help", and the column of its "H".
    static bool FindTitle(int& row, int& col) {
        for (int r = 1; r <= ScreenRows; ++r) {
            std::string line(ScreenRowText(r).bytes());
            std::size_t at = line.find("\xBA Help");
            if (at != std::string::npos) {
                row = r;
                col = static_cast<int>(at) + 3;
                return true;
            }
        }
        return false;
    }
    static std::string At(int row, int col, int n) { return std::string(ScreenRowText(row).substr(col - 1, n).bytes()); }
    fs::path path;
};

TEST_F(HelpViewer, FortyLinesPageBySeventeenWithTheirHints) {
    struct Seen { std::string first, last, hint; int lastRow; };
    std::vector<Seen> seen;
    auto look = [&seen](const KeyText& next) {
        return [&seen, next] {
            int row = 0, col = 0;
            ASSERT_TRUE(FindTitle(row, col));
            // Lines start two rows under the title; the hint sits on the inner height's row.
            Seen s;
            s.first = At(row + 2, col, 7);
            s.hint = At(row + 20, col, 9);
            for (int i = 16; i >= 0; --i) {
                std::string text = At(row + 2 + i, col, 7);
                if (text.find_first_not_of(' ') != std::string::npos) {
                    s.last = text;
                    s.lastRow = i + 1;
                    break;
                }
            }
            seen.push_back(s);
            QueueKey(next);
        };
    };
    // PgUp on the first page and PgDn on the last are ignored.
    steps = {look(ExtendedKey(ScanPgUp)), look(ExtendedKey(ScanPgDn)), look(ExtendedKey(ScanPgDn)),
             look(ExtendedKey(ScanPgDn)), look(ExtendedKey(ScanPgUp)), look(Text("\x1b"))};
    ShowHelp("Long");
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].first, "Line 1 ");
    EXPECT_EQ(seen[0].last, "Line 17");
    EXPECT_EQ(seen[0].hint, "PgDn     ");
    EXPECT_EQ(seen[1].first, "Line 1 ");
    EXPECT_EQ(seen[2].first, "Line 18");
    EXPECT_EQ(seen[2].last, "Line 34");
    EXPECT_EQ(seen[2].hint, "PgDn/PgUp");
    EXPECT_EQ(seen[3].first, "Line 35");
    EXPECT_EQ(seen[3].last, "Line 40");
    EXPECT_EQ(seen[3].lastRow, 6);
    EXPECT_EQ(seen[3].hint, "PgUp     ");
    EXPECT_EQ(seen[4].first, "Line 35");
    EXPECT_EQ(seen[5].first, "Line 18");
    EXPECT_TRUE(warnings.empty());
    // Closing gives the screen back.
    int row, col;
    EXPECT_FALSE(FindTitle(row, col));
}

TEST_F(HelpViewer, ShortPageHasNoHintAndAWindowItsSize) {
    bool looked = false;
    steps = {[&] {
        int row = 0, col = 0;
        ASSERT_TRUE(FindTitle(row, col));
        EXPECT_EQ(At(row + 2, col, 9), "Only line");
        EXPECT_EQ(At(row + 4, col, 9), "         ");   // no hint on the inner height's row
        // Window: 9 + 4 columns, 1 + 6 rows, double frame in 09h on a colour screen.
        EXPECT_EQ(At(row - 1, col - 2, 13), "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB");
        EXPECT_EQ(At(row + 5, col - 2, 1), "\xC8");
        EXPECT_EQ(ScreenRowAttrs(row - 1)[col - 3], 0x09);
        EXPECT_EQ(ScreenRowAttrs(row + 2)[col - 1], 0x07);
        looked = true;
        QueueMouseClick(1, 1, /*right=*/true);   // a right click closes too
    }};
    ShowHelp("Short");
    EXPECT_TRUE(looked);
    EXPECT_EQ(RightClicks, 0);
}

TEST_F(HelpViewer, MissingPagesAndFilesWarn) {
    struct Case { const char* key; const char* warning; } cases[] = {
        {"long", "Help page 'long' not found"},     // case differs
        {"Zong", "Help page 'Zong' not found"},     // only behind the end entry
        {"Nothing", "Help page 'Nothing' not found"},
    };
    for (const Case& c : cases) {
        warnings.clear();
        ShowHelp(c.key);
        EXPECT_EQ(warnings, std::vector<Text>{Text(c.warning)});
    }
    warnings.clear();
    ShowHelp("");   // no key: nothing at all
    EXPECT_TRUE(warnings.empty());
    SetHelpFile(Text::FromBytes((path.string() + ".missing")));
    ShowHelp("Long");
    EXPECT_EQ(warnings, std::vector<Text>{Text("Help file not found")});
    warnings.clear();
    SetHelpFile("");
    ShowHelp("Long");   // no file name known: nothing shown
    EXPECT_TRUE(warnings.empty());
}

TEST_F(HelpViewer, NameIsCutTo79Characters) {
    SetHelpFile(Text(100, 'x'));
    EXPECT_EQ(HelpFileName().size(), 79u);
}

}  // namespace
}  // namespace quirls
