// Find: the scan over the quirl list and its six criteria.
//
// Every search walks the whole quirl list once, reading each 26-byte record, and puts the
// quirls that pass into the group, replacing it at the first match (so the first quirl found
// is shown while the scan goes on). A quirl of an inactive project never passes. Word
// searches read only word lists, date and reminder searches only settings blocks, and no
// search reads a body.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <cstdint>
#include <span>
#include <vector>

#include "notes/notesui.h"
#include "notes/quirl.h"
#include "notes/wordindex.h"
#include "platform/text.h"

namespace quirls {

// --- Word searches ------------------------------------------------------------------

inline constexpr std::size_t MaxPhraseWords = 10;
inline constexpr std::size_t MaxSearchTokens = 40;
inline constexpr std::size_t MaxSearchText = 50;

enum class PhraseOperator : std::uint8_t { None = 0, And = 1, Or = 2 };

struct Phrase {
    Text Display;                  // " WORD WORD" as built
    std::uint8_t WordCount = 0;
    std::array<std::uint16_t, MaxPhraseWords> Hashes{};
    PhraseOperator Operator = PhraseOperator::None;   // joins it to the next phrase
};

// Cuts an upper-cased search text into word tokens and the operators "+", ",", "&", "|";
// other separator runs are dropped. At most MaxSearchTokens tokens.
std::vector<Text> SplitSearchTokens(const Text& text);
// Groups tokens into phrases. An operator counts only right after a word ("AND" or "OR"
// included); an operator at the end is ignored; words beyond MaxPhraseWords are dropped.
std::vector<Phrase> BuildPhrases(std::span<const Text> tokens);
// Upper-cases, splits and builds: the parameter of a word search (empty: no search).
std::vector<Phrase> ParseSearchText(const Text& text);

// True when the phrase's hashes occur consecutively in `words`.
bool PhraseOccurs(const Phrase& phrase, std::span<const std::uint16_t> words);
// Combines the phrases left to right without precedence.
bool PhrasesMatch(std::span<const Phrase> phrases, std::span<const std::uint16_t> words);

// The search text taken from the cursor's line: the word the cursor is on or just behind.
Text WordAtCursor(const Text& line, std::size_t column);

// Every search text confirmed in the word dialog since start, oldest first (no limit).
class FindHistory {
public:
    void Add(const Text& text);
    bool Empty() const { return entries_.empty(); }
    // Starts a new round of UpArrow presses.
    void StartBrowsing() { browse_ = 0; }
    // The next older entry: the newest first, after the oldest the newest again.
    Text Older();
    const std::vector<Text>& Entries() const { return entries_; }

private:
    std::vector<Text> entries_;
    std::size_t browse_ = 0;
};

FindHistory& TheFindHistory();

// --- The scan ---------------------------------------------------------------------

struct QuirlListEntry;

class Finder {
public:
    virtual ~Finder() = default;
    // Asks the user or sets up; false cancels the search (the group is unchanged).
    virtual bool Prepare() = 0;
    // `record` is at `position`; its project is already known to be active.
    virtual bool Matches(const QuirlRecord& record, std::int32_t position) = 0;
    // After the scan, with the number of quirls found.
    virtual void Finish(std::size_t /*found*/) {}
    // The blocks Matches reads: settings blocks (true) or word lists.
    virtual bool ReadsSettings() const { return false; }
    // True when what the quirl list map kept of a quirl shows that Matches would be false
    // (the scan passes it by without a call of Matches); false when it may match, or when
    // the map did not keep enough to tell.
    virtual bool PassesBy(const QuirlListEntry& /*entry*/) const { return false; }

    bool quiet = false;          // no message for an empty result
    std::int32_t examined = 0;
};

// Runs the scan; returns the number of quirls found (0 leaves the group as it was).
std::size_t RunFind(Finder& finder);

class WordFinder : public Finder {
public:
    // `text` starts the dialog (empty for F3, the cursor word for Alt-F3).
    explicit WordFinder(Text text = {}) : searchText(std::move(text)) {}
    bool Prepare() override;
    bool Matches(const QuirlRecord& record, std::int32_t position) override;
    bool PassesBy(const QuirlListEntry& entry) const override;

    Text searchText;
    std::vector<Phrase> phrases;

private:
    std::unique_ptr<WordList> words_;   // 4 KB, reused for every quirl
};

class DateFinder : public Finder {
public:
    DateFinder();
    bool Prepare() override;
    bool Matches(const QuirlRecord& record, std::int32_t position) override;
    bool ReadsSettings() const override { return true; }

    DateRanges ranges;           // the dialog's starting values
};

class DueReminderFinder : public Finder {
public:
    explicit DueReminderFinder(bool quietRun);
    bool Prepare() override;
    bool Matches(const QuirlRecord& record, std::int32_t position) override;
    void Finish(std::size_t found) override;
    bool ReadsSettings() const override { return true; }

    PackedDateTime now = 0;
};

class SerialFinder : public Finder {
public:
    explicit SerialFinder(std::int32_t serialSought) : serial(serialSought) {}
    bool Prepare() override { return true; }
    bool Matches(const QuirlRecord& record, std::int32_t) override { return record.Serial == serial; }

    std::int32_t serial;
};

class AllFinder : public Finder {
public:
    bool Prepare() override { return true; }
    bool Matches(const QuirlRecord&, std::int32_t) override { return true; }
    void Finish(std::size_t found) override;
};

// The alarm list the due-reminder search feeds: emptied and refilled with the appointment
// alarms when the finder is made, offered every reminder time met, handed to the resident
// alarm after the scan. Installed by the alarm queue; unset hooks do nothing.
struct ReminderAlarmHooks {
    std::function<void()> Refill;
    std::function<void(PackedDateTime)> Add;
    std::function<void()> HandOff;
};
ReminderAlarmHooks& AlarmHooks();

// The reminder half of the due-reminder search, with no group: offers the reminder time of
// every quirl of an active project that has one to `add`, in list order, reading only the
// records and their settings blocks. `walked` runs after each record with the count so far
// (the reminder monitors give up their time slice every tenth).
void WalkReminders(const std::function<void(PackedDateTime)>& add,
                   const std::function<void(std::int32_t)>& walked = {});

// The date finder's defaults: created from 1 January 1980 0:00, the other lower bounds 0,
// every upper bound 31 December 2079 23:59.
DateRanges DefaultDateRanges();

// The Find menu commands.
void FindWordsCommand();          // F3
void FindWordAtCursorCommand();   // Alt-F3
void FindByDateCommand();
void FindRemindersCommand(bool quiet = false);
void LoadAllCommand();            // Ctrl-F3
// Finds the quirl with `serial` (the ToDo list's view of an attached quirl).
std::size_t FindQuirlBySerial(std::int32_t serial);

}  // namespace quirls
