// The ToDo list's lines, sort, find and print selection.
#include "tools/todolist.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/clock.h"
#include "platform/country.h"
#include "tests/tools/todo_fixture.h"

namespace quirls::testing {
namespace {

// The cast is needed because the count is an int while std::string takes an unsigned size; a
// negative n would become a huge length.
std::string Blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// Country is a process-wide setting that the line builders read for their separators, so each test
// starts from a default CountryInfo and hands back what it found. `now` is the moment that entries
// are compared with to decide whether they are overdue.
class ToDoLinesTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Country;
        Country = CountryInfo{};
    }
    void TearDown() override { Country = saved_; }
    CountryInfo saved_;
    const std::uint32_t now = At(2026, 3, 15, 10, 30);
};

TEST_F(ToDoLinesTest, ListAndPrintLinesShowEachColumn) {
    // A stamp with month 0, as only a damaged file holds: its day shows, the month does not.
    const std::uint32_t noMonth = (46u << 25) | (5u << 16) | (8u << 11);
    // Both expected texts are spelled out column by column. A list line is 1 mark + 57 description
    // + 3 who + 2 + 5 time + 1 + 5 date + 3 for overdue mark, priority and blank, 77 in all. A
    // print line has no leading mark and a different spacing: 57 + 3 + 1 + 6 + 5 + 4 = 76. The
    // literal "\xFE" is kept apart from "Call Bob" because C and a are hex digits and would be
    // read as part of the escape.
    struct Case {
        const char* what;
        ToDoEntry entry;
        std::string list, print;
    } cases[] = {
        {"attached, timed, not yet due", ToDoItem("Call Bob", "JS", At(2026, 3, 20, 14, 5), 'A', 5),
         "\xFE" "Call Bob" + Blanks(49) + "JS   14:05 20Mar A ", "Call Bob" + Blanks(49) + "JS  14:05 20Mar  A "},
        {"due at 00:00 shows no time; past is overdue", ToDoItem("Pay rent", "", At(2026, 3, 15)),
         " Pay rent" + Blanks(49) + Blanks(5) + Blanks(5) + " 15Mar!  ", "Pay rent" + Blanks(49) + Blanks(4) + Blanks(6) + "15Mar!   "},
        {"due right now is overdue", ToDoItem("Now", "X", At(2026, 3, 15, 10, 30), '9'),
         " Now" + Blanks(54) + "X    10:30 15Mar!9 ", "Now" + Blanks(54) + "X   10:30 15Mar! 9 "},
        {"no due date is never overdue", ToDoItem("Someday", "ME", 0, 'c'),
         " Someday" + Blanks(50) + "ME " + Blanks(2) + Blanks(5) + " " + Blanks(5) + " c ",
         "Someday" + Blanks(50) + "ME " + " " + Blanks(6) + Blanks(5) + "  c "},
        {"a month that is none", ToDoItem("Odd", "", noMonth),
         " Odd" + Blanks(54) + Blanks(5) + "08:00  5   !  ", "Odd" + Blanks(54) + Blanks(4) + "08:00  5   !   "},
        {"description cut at 57", ToDoItem("123456789012345678901234567890123456789012345678901234567890"),
         " 123456789012345678901234567890123456789012345678901234567" + Blanks(3) + Blanks(2) + Blanks(5) + Blanks(1) + Blanks(5) + Blanks(3),
         "123456789012345678901234567890123456789012345678901234567" + Blanks(3) + Blanks(1) + Blanks(6) + Blanks(5) + Blanks(4)},
    };
    for (const Case& c : cases) {
        // bytes() gives the text in its code page, so the attachment mark is compared as the
        // single byte 0xFE and widths are counted in characters.
        const std::string list(ToDoListLine(c.entry, now).bytes());
        const std::string print(ToDoPrintLine(c.entry, now).bytes());
        EXPECT_EQ(list, c.list) << c.what;
        EXPECT_EQ(print, c.print) << c.what;
        // The two sizes also check the expected strings above, where a miscounted run of blanks is
        // easy to miss.
        EXPECT_EQ(list.size(), 77u) << c.what;
        EXPECT_EQ(print.size(), 76u) << c.what;
    }
    // 5 + 72 is 77, the width of an entry's list line, so the closing line fills the same frame.
    EXPECT_EQ(std::string(ToDoEndLine().bytes()), "--end" + std::string(72, '-'));
}

TEST_F(ToDoLinesTest, TimesUseTheCountrysSeparator) {
    Country.TimeSeparator = '.';
    // 9:07 has one-digit parts, so the search also pins the leading zeros on both sides of the
    // separator.
    const ToDoEntry e = ToDoItem("x", "", At(2026, 3, 20, 9, 7));
    EXPECT_NE(ToDoListLine(e, now).find("09.07"), std::string::npos);
    EXPECT_NE(ToDoPrintLine(e, now).find("09.07"), std::string::npos);
}

TEST(ToDoHeadings, MatchTheColumns) {
    // The first bar comes after 12 + 45 = 57 characters, which puts "Who" at offset 58. A printed
    // entry has its who there too, since the printout puts one blank before the 57-character
    // description. The log heading has no leading blank and a description cell of 55.
    EXPECT_EQ(std::string(ToDoPrintHeading().bytes()), " Description" + Blanks(45) + "|Who  |Time|When|O|P");
    EXPECT_EQ(std::string(ToDoLogHeading().bytes()), "Description" + Blanks(44) + "|Who  |Time|When|O|P");
}

// A blank ends each description, so the sort tests use one-word descriptions to keep the joined
// order readable.
std::string Order(const std::vector<ToDoEntry>& entries) {
    std::string out;
    for (const ToDoEntry& e : entries) out += std::string(e.Description.bytes()) + " ";
    return out;
}

TEST(ToDoSort, TwoKeysOrderTheList) {
    // "bo" and "BO" differ only in case and must tie as who, leaving the second key to decide
    // between delta and charlie. The two undated entries tie on the due date in the same way.
    const std::vector<ToDoEntry> list = {
        ToDoItem("delta", "bo", At(2026, 5, 1), 'B'),
        ToDoItem("Alpha", "al", 0, 'B'),
        ToDoItem("charlie", "BO", At(2026, 4, 1, 8, 0), 'A'),
        ToDoItem("bravo", "al", At(2045, 1, 1), 'A'),
        ToDoItem("echo", "cy", 0, 'C'),
    };
    // Priority with due date shows both keys at work: charlie and bravo share 'A', and charlie is
    // due in 2026 while bravo is due in 2045, so charlie leads. With the description as second key
    // the same pair comes out the other way round.
    struct Case {
        std::uint8_t primary, secondary;
        const char* order;
    } cases[] = {
        {SortByDescription, SortByPriority, "Alpha bravo charlie delta echo "},
        // Undated entries first, and a date from 2040 on after the ones before it.
        {SortByDueDate, SortByDescription, "Alpha echo charlie delta bravo "},
        {SortByPriority, SortByDescription, "bravo charlie Alpha delta echo "},
        {SortByPriority, SortByDueDate, "charlie bravo Alpha delta echo "},
        {SortByWho, SortByDescription, "Alpha bravo charlie delta echo "},
        {SortByWho, SortByDueDate, "Alpha bravo charlie delta echo "},
    };
    for (const Case& c : cases) {
        // Each case sorts a fresh copy, so no case profits from the order left by the one before.
        std::vector<ToDoEntry> sorted = list;
        SortToDoEntries(sorted, c.primary, c.secondary);
        EXPECT_EQ(Order(sorted), c.order) << int(c.primary) << "/" << int(c.secondary);
    }
}

TEST(ToDoSort, KeysAreTheTextsOfBothKeys) {
    const ToDoEntry e = ToDoItem("Buy milk", "jo", 0x5A6F0000u, 'B');
    // The first key is padded to a fixed width, here 8 + 72 = 80, so that the second key starts at
    // the same column in every text. Without the padding, a short description followed by its who
    // could compare as if it were one longer word.
    EXPECT_EQ(std::string(ToDoSortText(e, SortByDescription, SortByWho).bytes()), "BUY MILK" + Blanks(72) + "JO");
    EXPECT_EQ(std::string(ToDoSortText(e, SortByPriority, SortByDescription).bytes()), "B  BUY MILK");
    // The stamp is halved and written as ten digits: 0x5A6F0000 / 2 is 758611968, nine digits,
    // hence the leading 0. A 2045 date halves to a ten-digit number starting with 1, which would
    // sort before this one as text if the zero were left out.
    EXPECT_EQ(std::string(ToDoSortText(e, SortByDueDate, SortByPriority).bytes()),
              "0" + std::to_string(0x5A6F0000u >> 1) + "B");
    // No due date is stamp 0, so its key is ten zeros, below that of a dated entry. The empty who
    // adds nothing.
    EXPECT_EQ(std::string(ToDoSortText(ToDoItem("x"), SortByDueDate, SortByWho).bytes()), "0000000000");
}

TEST(ToDoSort, ManyEqualAndReversedKeysSortCompletely) {
    std::vector<ToDoEntry> list;
    // Counting down gives 200 entries over 7 descriptions and 3 priorities, that is 21 different
    // keys with nine or ten entries each, starting far from sorted.
    for (int i = 199; i >= 0; --i) list.push_back(ToDoItem(std::to_string(i % 7).c_str(), "", 0, static_cast<std::uint8_t>('a' + i % 3)));
    SortToDoEntries(list, SortByDescription, SortByPriority);
    // Neighbours may be equal, so the check is "not greater"; it asks nothing about the order
    // among entries with the same key.
    for (std::size_t i = 1; i < list.size(); ++i)
        EXPECT_LE(ToDoSortText(list[i - 1], 0, 1), ToDoSortText(list[i], 0, 1)) << i;
}

TEST(ToDoFind, LooksBelowTheHighlightInCapitals) {
    const std::vector<ToDoEntry> list = {ToDoItem("Buy milk"), ToDoItem("call MOM"), ToDoItem("milk again"), ToDoItem("end")};
    EXPECT_EQ(FindToDoEntry(list, 0, "Mom"), 1u);
    // Entry 0 also contains "milk", so a search that began at the highlight would answer 0 here.
    EXPECT_EQ(FindToDoEntry(list, 0, "MILK"), 2u) << "the highlighted entry itself is not tried";
    // Entries 0 and 2 both match, but one lies above the start and the other is the start itself.
    EXPECT_EQ(FindToDoEntry(list, 2, "milk"), std::nullopt) << "no wrap-around";
    EXPECT_EQ(FindToDoEntry(list, 3, "end"), std::nullopt) << "from the last entry nothing is found";
}

TEST(ToDoPrintSelection, TheFourRanges) {
    // The time of day in `today` must not act as the limit: the entry due at 23:59 is still chosen
    // although it is 10:30 now.
    const std::uint32_t today = At(2026, 3, 15, 10, 30);
    const std::vector<ToDoEntry> list = {
        ToDoItem("undated"),
        ToDoItem("today late", "", At(2026, 3, 15, 23, 59)),
        ToDoItem("tomorrow", "", At(2026, 3, 16, 0, 0)),
        ToDoItem("past", "", At(2025, 1, 1, 12, 0)),
        ToDoItem("today 23:59:30", "", At(2026, 3, 15, 23, 59, 30)),
    };
    using V = std::vector<std::size_t>;
    // The inner parentheses keep the commas of the braced list from being taken as separate macro
    // arguments.
    EXPECT_EQ(ToDoPrintSelection(list, ToDoPrintRange::All, 2, today), (V{0, 1, 2, 3, 4}));
    EXPECT_EQ(ToDoPrintSelection(list, ToDoPrintRange::TopToBar, 2, today), (V{0, 1, 2}));
    EXPECT_EQ(ToDoPrintSelection(list, ToDoPrintRange::BarToBottom, 2, today), (V{2, 3, 4}));
    // Undated entry 0 counts as due. The limit is 23:59 of today with no seconds, so entry 1 is
    // in, while entry 4, thirty seconds later, and entry 2 at midnight are out.
    EXPECT_EQ(ToDoPrintSelection(list, ToDoPrintRange::TodayOrEarlier, 2, today), (V{0, 1, 3}));
    // The bar on the closing line: everything above it, nothing below.
    EXPECT_EQ(ToDoPrintSelection(list, ToDoPrintRange::TopToBar, 5, today).size(), 5u);
    // 5 equals the size of the list, so the bar's index names no entry and must not be read as
    // one.
    EXPECT_TRUE(ToDoPrintSelection(list, ToDoPrintRange::BarToBottom, 5, today).empty());
}

}  // namespace
}  // namespace quirls::testing
