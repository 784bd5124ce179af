// Find: tokens and phrases, matching word lists, the six finders and the scan.
//
// The scan reads the blocks in place through the data file's BlockView, which checks each
// one as every block read is checked; blocks outside the view (written after it was made)
// are read the ordinary way. A list longer than the file could hold is a loop: "File
// corrupted: QLOOP".
#include "notes/find.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "datafile/blockfile.h"
#include "datafile/blockview.h"
#include "datafile/bytes.h"
#include "datafile/settings.h"
#include "notes/alarmqueue.h"
#include "notes/editorlink.h"
#include "notes/group.h"
#include "notes/quirllist.h"
#include "notes/wordindex.h"
#include "platform/clock.h"
#include "platform/report.h"
#include "platform/screen.h"

namespace quirls {

// --- Tokens and phrases -----------------------------------------------------------------

namespace {

bool IsOperatorToken(const Text& t) {
    return t == Text("+") || t == Text(",") || t == Text("&") || t == Text("|");
}

PhraseOperator OperatorOf(const Text& t) {
    if (t == Text("AND") || t == Text("+") || t == Text(",") || t == Text("&")) return PhraseOperator::And;
    if (t == Text("OR") || t == Text("|")) return PhraseOperator::Or;
    return PhraseOperator::None;
}

}  // namespace

std::vector<Text> SplitSearchTokens(const Text& text) {
    std::vector<Text> tokens;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && tokens.size() < MaxSearchTokens) {
        std::size_t start = i;
        if (IsWordChar(text[i])) {
            while (i < n && IsWordChar(text[i])) ++i;
            tokens.push_back(text.substr(start, i - start));
        } else {
            while (i < n && !IsWordChar(text[i])) ++i;
            Text run = TrimBlanks(text.substr(start, i - start));
            if (IsOperatorToken(run)) tokens.push_back(run);
        }
    }
    return tokens;
}

std::vector<Phrase> BuildPhrases(std::span<const Text> tokens) {
    std::vector<Phrase> phrases;
    std::size_t i = 0;
    auto addWord = [](Phrase& p, const Text& word) {
        if (p.WordCount >= MaxPhraseWords) return;   // the excess words are dropped
        p.Display += ' ';
        p.Display += word;
        p.Hashes[p.WordCount++] = WordHash(word);
    };
    while (i < tokens.size()) {
        Phrase phrase;
        addWord(phrase, tokens[i++]);   // the first token is a word, whatever it is
        while (i < tokens.size()) {
            PhraseOperator op = OperatorOf(tokens[i]);
            if (op == PhraseOperator::None) {
                addWord(phrase, tokens[i++]);
                continue;
            }
            ++i;
            // An operator with nothing after it is ignored.
            if (i < tokens.size()) phrase.Operator = op;
            break;
        }
        phrases.push_back(phrase);
    }
    return phrases;
}

std::vector<Phrase> ParseSearchText(const Text& text) {
    std::vector<Text> tokens = SplitSearchTokens(UpperCase(text));
    return BuildPhrases(tokens);
}

namespace {

// Word hashes either decoded (a span) or still in the stored little-endian bytes, which the
// scan matches where they lie.
struct DecodedWords {
    std::span<const std::uint16_t> words;
    std::size_t size() const { return words.size(); }
    std::uint16_t operator[](std::size_t i) const { return words[i]; }
};
struct StoredWords {
    const std::uint8_t* bytes;
    std::size_t count;
    std::size_t readable;   // bytes that may be read from `bytes` (the view goes on past the list)
    std::size_t size() const { return count; }
    std::uint16_t operator[](std::size_t i) const {
        return static_cast<std::uint16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
};

// Eight stored hashes side by side.
typedef std::uint16_t HashLanes __attribute__((vector_size(16)));

bool AnyLane(HashLanes lanes) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// True when `first` occurs among the stored hashes, eight at a time. Most word lists hold
// no hash of the phrase, so this is where a word search spends its time. The last few
// hashes are read as a full eight when the view holds the bytes after them (a block header
// or the next block always follows), their extra lanes masked off.
bool MayHold(const StoredWords& words, std::uint16_t first) {
    HashLanes pattern = {first, first, first, first, first, first, first, first};
    std::size_t i = 0;
    for (; i + 8 <= words.count; i += 8) {
        HashLanes v;
        std::memcpy(&v, words.bytes + 2 * i, sizeof v);   // the file is little-endian, as are we
        if (AnyLane(v == pattern)) return true;
    }
    const std::size_t rest = words.count - i;
    if (rest == 0) return false;
    if (2 * i + sizeof(HashLanes) <= words.readable) {
        static constexpr HashLanes LaneIndex = {0, 1, 2, 3, 4, 5, 6, 7};
        const std::uint16_t r = static_cast<std::uint16_t>(rest);
        const HashLanes restLanes = {r, r, r, r, r, r, r, r};
        HashLanes v;
        std::memcpy(&v, words.bytes + 2 * i, sizeof v);
        return AnyLane((v == pattern) & (LaneIndex < restLanes));
    }
    for (; i < words.count; ++i)
        if (words[i] == first) return true;
    return false;
}
bool MayHold(const DecodedWords&, std::uint16_t) { return true; }
static_assert(std::endian::native == std::endian::little, "MayHold reads stored hashes as they lie");

template <class Words>
bool Occurs(const Phrase& phrase, const Words& words) {
    const std::size_t n = phrase.WordCount;
    if (n == 0 || words.size() < n) return false;
    const std::uint16_t first = phrase.Hashes[0];
    if (!MayHold(words, first)) return false;
    for (std::size_t i = 0; i + n <= words.size(); ++i) {
        if (words[i] != first) continue;
        std::size_t k = 1;
        while (k < n && words[i + k] == phrase.Hashes[k]) ++k;
        if (k == n) return true;
    }
    return false;
}

// The phrases joined left to right by their operators, `occurs` telling of each phrase.
template <class OccursIn>
bool MatchWith(std::span<const Phrase> phrases, const OccursIn& occurs) {
    if (phrases.empty()) return false;
    bool result = occurs(phrases[0]);
    for (std::size_t k = 1; k < phrases.size(); ++k) {
        if (phrases[k - 1].Operator == PhraseOperator::Or) {
            if (!result) result = occurs(phrases[k]);
        } else if (result) {
            result = occurs(phrases[k]);
        }
    }
    return result;
}

template <class Words>
bool Match(std::span<const Phrase> phrases, const Words& words) {
    return MatchWith(phrases, [&](const Phrase& phrase) { return Occurs(phrase, words); });
}

}  // namespace

bool PhraseOccurs(const Phrase& phrase, std::span<const std::uint16_t> words) {
    return Occurs(phrase, DecodedWords{words});
}

bool PhrasesMatch(std::span<const Phrase> phrases, std::span<const std::uint16_t> words) {
    return Match(phrases, DecodedWords{words});
}

Text WordAtCursor(const Text& line, std::size_t column) {
    const Text padded = Text(" ") + line + Text(" ");
    auto wordOrApostrophe = [](unsigned char c) { return IsWordChar(c) || c == '\''; };
    // The character just left of the cursor, in the padded line (the cursor's column
    // counts from 1 in the line, so from 2 in the padded one).
    std::size_t k = std::min(column == 0 ? 0 : column - 1, padded.size() - 1);
    while (k > 0 && wordOrApostrophe(padded[k])) --k;
    std::size_t i = k;
    auto taken = [&](unsigned char c) { return wordOrApostrophe(c) || (c >= 0x80 && c <= 0xA5); };
    while (i < padded.size() && !taken(padded[i])) ++i;
    std::size_t start = i;
    while (i < padded.size() && taken(padded[i])) ++i;
    return TrimBlanks(padded.substr(start, std::min(i - start, MaxSearchText)));
}

void FindHistory::Add(const Text& text) { entries_.push_back(text); }

Text FindHistory::Older() {
    if (entries_.empty()) return {};
    if (browse_ >= entries_.size()) browse_ = 0;
    return entries_[entries_.size() - 1 - browse_++];
}

FindHistory& TheFindHistory() {
    static FindHistory history;
    return history;
}

ReminderAlarmHooks& AlarmHooks() {
    static ReminderAlarmHooks hooks{ClearAlarmQueue, [](PackedDateTime t) { AddAlarmTime(static_cast<std::int32_t>(t)); },
                                    nullptr};
    return hooks;
}

// --- Reading during the scan ------------------------------------------------------------

namespace {

class ScanReader {
public:
    ScanReader() : view_(BlockView::OfDataFile()) {}

    QuirlRecord Record(std::int32_t position) {
        std::span<const std::uint8_t> bytes;
        if (!view_.Block(position, bytes, QuirlRecord::Size)) return ReadQuirlRecord(position);
        return QuirlRecord::Decode(bytes);
    }

    void Words(std::int32_t position, WordList& list) {
        std::span<const std::uint8_t> bytes;
        if (!view_.Block(position, bytes)) return LoadWordList(position, list);
        DecodeWordList(bytes, list);
    }

    // Starts fetching what the walk will want next, touching memory only: the next record's
    // word list, and the stretch of the view just below the next record. Quirls are written
    // record last, so the list runs from the file's end towards its start and the records
    // to come, with their word lists, usually lie right below the one at hand; fetching
    // them early overlaps the hops, which are otherwise one memory latency each.
    void TouchAhead(std::int32_t position) {
        const std::int64_t indexAt = static_cast<std::int64_t>(position) + BlockHeaderSize + QuirlRecord::IndexPosField.at;
        if (!view_.Covers(indexAt, 4)) return;
        view_.Prefetch(GetI32(view_.At(indexAt)), 128);
        // The stretch [position - ReadAhead, position) is fetched once: `fetchedDownTo_`
        // marks how far down it has been fetched; a hop elsewhere starts a new stretch.
        const std::int64_t want = std::max<std::int64_t>(0, position - ReadAhead);
        if (position > fetchedFrom_ || position < fetchedDownTo_) fetchedDownTo_ = position;
        fetchedFrom_ = position;
        if (fetchedDownTo_ > want) view_.Prefetch(want, fetchedDownTo_ - want);
        fetchedDownTo_ = std::min(fetchedDownTo_, want);
    }

    // Starts fetching the block at `position`, touching memory only.
    void TouchBlock(std::int32_t position) {
        if (position > 0) view_.Prefetch(position, 128);
    }

    // The quirl examined now, as the list map holds it (null: none); what is read of its
    // blocks is kept there, and what was kept is taken from there.
    void Examining(QuirlListEntry* entry) { entry_ = entry; }

    // The stored hashes of a word list in place, with the count cut as DecodeWordList
    // cuts it; false when the block lies outside the view.
    bool StoredHashes(std::int32_t position, StoredWords& words) {
        QuirlListMap& map = TheQuirlList();
        if (entry_ && entry_->Words >= 0 && entry_->IndexPos == position) {
            std::size_t readable = 0;
            const std::uint8_t* kept = map.KeptWords(*entry_, readable);
            words = StoredWords{kept, entry_->WordCount, readable};
            return true;
        }
        std::span<const std::uint8_t> bytes;
        if (!view_.Block(position, bytes)) return false;
        if (bytes.size() < 2) {
            words = StoredWords{bytes.data(), 0, 0};
            return true;
        }
        const std::size_t count = StoredWordCount(bytes);
        words = StoredWords{bytes.data() + 2, count, view_.ReadableFrom(bytes.data() + 2)};
        if (entry_ && entry_->IndexPos == position) map.KeepWords(*entry_, bytes.data() + 2, count);
        return true;
    }

    // The settings block at `position`; from what the map kept, only the three dates (all
    // that the finders test).
    void QuirlSettingsAt(std::int32_t position, QuirlSettings& settings) {
        if (entry_ && entry_->DatesKnown && entry_->QuirlSettingsPos == position) {
            settings.Created = entry_->Created;
            settings.Modified = entry_->Modified;
            settings.Activate = entry_->Activate;
            return;
        }
        std::span<const std::uint8_t> bytes;
        if (!view_.Block(position, bytes, QuirlSettings::Size)) settings.Load(position);
        else settings.DecodeFields(bytes);
        if (entry_ && entry_->QuirlSettingsPos == position) QuirlListMap::KeepDates(*entry_, settings);
    }

private:
    static constexpr std::int64_t ReadAhead = 4096;
    std::int64_t fetchedFrom_ = -1, fetchedDownTo_ = 0;
    QuirlListEntry* entry_ = nullptr;
    const BlockView& view_;
};

ScanReader* activeScan = nullptr;

// How many quirls ahead of the one examined a scan over the list map fetches its blocks.
constexpr std::size_t ReadAheadQuirls = 12;

// Makes `reader` the scan's for as long as it lives, also when a fatal error unwinds.
struct ActiveScan {
    explicit ActiveScan(ScanReader& reader) { activeScan = &reader; }
    ~ActiveScan() { activeScan = nullptr; }
    ActiveScan(const ActiveScan&) = delete;
    ActiveScan& operator=(const ActiveScan&) = delete;
};

bool ProjectActive(std::uint8_t project) {
    return project < Projects.ProjectActive.size() && Projects.ProjectActive[project] != 0;
}

void ReadWordsForScan(std::int32_t position, WordList& list) {
    if (activeScan) activeScan->Words(position, list);
    else LoadWordList(position, list);
}

void ReadSettingsForScan(std::int32_t position, QuirlSettings& settings) {
    if (activeScan) activeScan->QuirlSettingsAt(position, settings);
    else settings.Load(position);
}

// The group holds at most 65,535 quirls: when more matched, the message says how many of
// them are in it.
Text FoundMessage(std::size_t found, std::size_t inGroup) {
    if (found == 1) return "Found 1 matching quirl.";
    Text message = Text("Found ") + NumberToText(static_cast<long long>(found));
    if (found > inGroup)
        return message + Text(" matching quirls, the first ") + NumberToText(static_cast<long long>(inGroup)) +
               Text(" are in the group.");
    return message + Text(" matching quirls.");
}

}  // namespace

// --- The scan ---------------------------------------------------------------------------

std::size_t RunFind(Finder& finder) {
    if (!finder.Prepare()) return 0;
    Group& group = TheGroup();
    // A changed member is saved before the walk, not at the first match: saving (or, for a
    // blank member, deleting) changes the list the walk is reading.
    // A save that found no room keeps the group and the text as they are: no find.
    if (group.InGroupMode() && group.CurrentIndex() != 0 && group.CurrentChanged() && !group.SaveCurrent()) return 0;
    NotesUi& ui = Ui();
    ui.OpenProgress("Scanning...", Settings.QuirlCount);
    finder.examined = 0;
    std::size_t found = 0;
    {
        LongWork work;
        ScanReader reader;
        ActiveScan active(reader);
        // Over the list map each quirl comes once (AddFound); a walk of a damaged list could
        // come round to one again before it is stopped.
        bool unique = false;
        auto examine = [&](const QuirlRecord& record, std::int32_t position) {
            ++finder.examined;
            ui.Progress(finder.examined);
            if (!ProjectActive(record.Project) || !finder.Matches(record, position)) return;
            if (found == 0) {
                group.ClearGroup();
                group.AddMember(position);
                group.StepGroup(+1);
                TheEditorLink().Redraw();
            } else if (unique) {
                group.AddFound(position);
            } else {
                group.AddMember(position);
            }
            if (++found % 10 == 0) group.UpdateStatus();
        };
        QuirlListMap& map = TheQuirlList();
        if (map.ShowsTheList()) {
            // The list as kept since the last walk, head first; the blocks the finder reads
            // are fetched a few quirls ahead.
            unique = true;
            const std::vector<QuirlListEntry>& entries = map.Entries();
            const bool settings = finder.ReadsSettings();
            for (std::size_t k = entries.size(); k-- > 0;) {
                if (k >= entries.size() || entries[k].Position == 0) continue;
                if (k >= ReadAheadQuirls) {
                    const QuirlListEntry& ahead = entries[k - ReadAheadQuirls];
                    if (settings ? !ahead.DatesKnown : ahead.Words < 0)
                        reader.TouchBlock(settings ? ahead.QuirlSettingsPos : ahead.IndexPos);
                }
                if (finder.PassesBy(entries[k])) {
                    ++finder.examined;
                    ui.Progress(finder.examined);
                    continue;
                }
                const QuirlListEntry entry = entries[k];
                reader.Examining(&map.Entry(k));
                examine(entry.Record(), entry.Position);
                reader.Examining(nullptr);
            }
        } else {
            std::int32_t limit = QuirlListStepLimit();
            std::int32_t position = Data.Header.FirstQuirl;
            map.StartWalk();
            while (position != 0) {
                if (finder.examined > limit) ReportFatal("File corrupted: QLOOP");
                QuirlRecord record = reader.Record(position);
                map.Walked(position, record);
                reader.TouchAhead(record.NextQuirl);
                reader.Examining(map.LastWalked());
                examine(record, position);
                reader.Examining(nullptr);
                position = record.NextQuirl;
            }
            map.EndWalk();
        }
    }
    ui.CloseProgress();
    TheEditorLink().Redraw();
    finder.Finish(found);
    if (found > 0) {
        // With ListFound the list window opens first and the message is shown over it. In
        // expert mode it is left out, unless some of the quirls found are not in the group.
        const bool overflow = found > group.MemberCount();
        const Text message = Settings.ExpertMode && !overflow ? Text() : FoundMessage(found, group.MemberCount());
        if (Settings.ListFound) group.ListGroup(message);
        else if (!message.empty()) Ui().Inform(message);
    } else if (!Settings.ExpertMode && !finder.quiet) {
        Ui().Inform("Found no matching quirls.");
    }
    group.UpdateStatus();
    TheEditorLink().Redraw();
    return found;
}

void WalkReminders(const std::function<void(PackedDateTime)>& add, const std::function<void(std::int32_t)>& walked) {
    ScanReader reader;
    ActiveScan active(reader);
    const std::int32_t limit = QuirlListStepLimit();
    std::int32_t count = 0;
    for (std::int32_t position = Data.Header.FirstQuirl; position != 0;) {
        if (count > limit) ReportFatal("File corrupted: QLOOP");
        QuirlRecord record = reader.Record(position);
        ++count;
        if (record.HasReminder != 0 && ProjectActive(record.Project)) {
            QuirlSettings s;
            reader.QuirlSettingsAt(record.QuirlSettingsPos, s);
            add(s.Activate);
        }
        if (walked) walked(count);
        position = record.NextQuirl;
    }
}

// --- The finders ------------------------------------------------------------------------

bool WordFinder::Prepare() {
    std::optional<Text> text = Ui().AskFindWords(searchText, TheFindHistory());
    if (!text) return false;
    searchText = TrimBlanks(*text);
    if (searchText.empty()) return false;
    TheFindHistory().Add(searchText);
    phrases = ParseSearchText(searchText);
    return !phrases.empty();
}

bool WordFinder::Matches(const QuirlRecord& record, std::int32_t) {
    if (record.IndexPos == 0) return false;
    StoredWords stored{};
    if (activeScan && activeScan->StoredHashes(record.IndexPos, stored)) return Match(phrases, stored);
    if (!words_) words_ = std::make_unique<WordList>();
    ReadWordsForScan(record.IndexPos, *words_);
    return PhrasesMatch(phrases, words_->Hashes());
}

bool WordFinder::PassesBy(const QuirlListEntry& entry) const {
    if (entry.IndexPos == 0) return true;
    if (entry.Words < 0) return false;
    // Most quirls lack a bit of some phrase word; only the others have their hashes read.
    return !MatchWith(phrases, [&](const Phrase& phrase) {
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < phrase.WordCount; ++i) bits |= WordBit(phrase.Hashes[i]);
        if ((entry.WordBits & bits) != bits) return false;
        std::size_t readable = 0;
        const std::uint8_t* kept = TheQuirlList().KeptWords(entry, readable);
        return Occurs(phrase, StoredWords{kept, entry.WordCount, readable});
    });
}

DateRanges DefaultDateRanges() {
    DateRanges r;
    r.CreatedFrom = PackDateTime(DateTime{1980, 1, 1, 0, 0, 0, 0, 0});
    const PackedDateTime last = PackDateTime(DateTime{2079, 12, 31, 0, 23, 59, 0, 0});
    r.CreatedTo = r.ModifiedTo = r.ReminderTo = last;
    return r;
}

DateFinder::DateFinder() : ranges(DefaultDateRanges()) {}

bool DateFinder::Prepare() { return Ui().AskDateRanges(ranges); }

namespace {
// Packed stamps order as unsigned numbers. Compared as signed, every year from 2044 on
// would be negative and the default upper bound (2079) would admit nothing.
bool InRange(PackedDateTime value, PackedDateTime from, PackedDateTime to) {
    return from <= value && value <= to;
}
}  // namespace

bool DateFinder::Matches(const QuirlRecord& record, std::int32_t) {
    QuirlSettings s;
    ReadSettingsForScan(record.QuirlSettingsPos, s);
    return InRange(s.Created, ranges.CreatedFrom, ranges.CreatedTo) &&
           InRange(s.Modified, ranges.ModifiedFrom, ranges.ModifiedTo) &&
           InRange(s.Activate, ranges.ReminderFrom, ranges.ReminderTo);
}

DueReminderFinder::DueReminderFinder(bool quietRun) {
    quiet = quietRun;
    if (AlarmHooks().Refill) AlarmHooks().Refill();
}

bool DueReminderFinder::Prepare() {
    now = Now();
    return true;
}

bool DueReminderFinder::Matches(const QuirlRecord& record, std::int32_t) {
    if (record.HasReminder == 0) return false;
    QuirlSettings s;
    ReadSettingsForScan(record.QuirlSettingsPos, s);
    if (AlarmHooks().Add) AlarmHooks().Add(s.Activate);
    return s.Activate < now;   // unsigned, as InRange
}

void DueReminderFinder::Finish(std::size_t) {
    if (AlarmHooks().HandOff) AlarmHooks().HandOff();
}

void AllFinder::Finish(std::size_t) {
    // The walk has just counted every quirl in the list: that is what QuirlCount means. The
    // group's size is not: quirls of inactive projects are left out of it, the group stops
    // at 65,535 members, and a walk that finds nothing leaves the old group.
    Settings.QuirlCount = examined;
}

// --- Commands ---------------------------------------------------------------------------

void FindWordsCommand() {
    WordFinder finder;
    RunFind(finder);
}

void FindWordAtCursorCommand() {
    EditorLink& editor = TheEditorLink();
    WordFinder finder(WordAtCursor(editor.CursorLine(), editor.CursorColumn()));
    RunFind(finder);
}

void FindByDateCommand() {
    DateFinder finder;
    RunFind(finder);
}

void FindRemindersCommand(bool quiet) {
    DueReminderFinder finder(quiet);
    RunFind(finder);
}

void LoadAllCommand() {
    AllFinder finder;
    RunFind(finder);
}

std::size_t FindQuirlBySerial(std::int32_t serial) {
    SerialFinder finder(serial);
    return RunFind(finder);
}

}  // namespace quirls
