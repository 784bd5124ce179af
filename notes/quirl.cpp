// Quirl storage: records, settings blocks and bodies, and the quirl list they hang from.
//
// The list is walked with a step limit derived from the file size: a list that loops is a
// damaged file ("File corrupted: QLOOP"), never a hang. A link freed twice would put one
// block on the free chain twice, so deleting frees each distinct link once.
//
// Write order (datafile/blockfile.h): a save writes the word list, body, settings block and
// record as new blocks and only moves FirstQuirl in memory; the commit (FlushDataFile)
// writes the header after they are on disk, so many saves can share one commit (an
// import). An update writes its new blocks, then rewrites the record in place (which waits
// for them to be on disk), then notes the old blocks for freeing. A delete unlinks first
// (the predecessor rewritten in place, or FirstQuirl moved in memory) and notes the blocks
// for freeing; the commit frees them once the unlinking is on disk. No operation writes a
// link to a block before the block, or frees a block before the link to it is gone.
// Counters: a save or delete that would carry NextSerial or QuirlCount past the largest
// number they hold is a damaged file and stops before anything is written.
#include "notes/quirl.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "datafile/blockfile.h"
#include "datafile/blockview.h"
#include "datafile/bytes.h"
#include "datafile/settings.h"
#include "notes/editorlink.h"
#include "notes/notesui.h"
#include "notes/quirllist.h"
#include "notes/wordindex.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/report.h"

namespace quirls {

QuirlSettings CurrentQuirlSettings;

// --- Records --------------------------------------------------------------------------

std::array<std::uint8_t, QuirlRecord::Size> QuirlRecord::Encode() const {
    std::array<std::uint8_t, Size> b{};
    PutI32(&b[NextQuirlField.at], NextQuirl);
    PutI32(&b[BodyPosField.at], BodyPos);
    PutI32(&b[IndexPosField.at], IndexPos);
    PutI32(&b[QuirlSettingsPosField.at], QuirlSettingsPos);
    PutI32(&b[ReservedPosField.at], ReservedPos);
    PutI32(&b[SerialField.at], Serial);
    b[HasReminderField.at] = HasReminder;
    b[ProjectField.at] = Project;
    return b;
}

QuirlRecord QuirlRecord::Decode(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, Size> padded{};
    const std::uint8_t* b = bytes.data();
    if (bytes.size() < Size) {   // a short record reads its missing fields as 0
        std::copy(bytes.begin(), bytes.end(), padded.begin());
        b = padded.data();
    }
    QuirlRecord r;
    r.NextQuirl = GetI32(&b[NextQuirlField.at]);
    r.BodyPos = GetI32(&b[BodyPosField.at]);
    r.IndexPos = GetI32(&b[IndexPosField.at]);
    r.QuirlSettingsPos = GetI32(&b[QuirlSettingsPosField.at]);
    r.ReservedPos = GetI32(&b[ReservedPosField.at]);
    r.Serial = GetI32(&b[SerialField.at]);
    r.HasReminder = b[HasReminderField.at];
    r.Project = b[ProjectField.at];
    return r;
}

QuirlRecord ReadQuirlRecord(std::int32_t position) {
    std::uint8_t b[QuirlRecord::Size] = {};
    std::int32_t used = ReadBlock(position, b, sizeof b);
    return QuirlRecord::Decode({b, static_cast<std::size_t>(used)});
}

namespace {

void WriteQuirlRecord(const QuirlRecord& record, std::int32_t position) {
    auto bytes = record.Encode();
    WriteBlockAt(bytes.data(), position, QuirlRecord::Size, BlockTypeQuirl);
}

// The free space is read again after every save, unless the last reading is fresh and left so
// much room that no save since could have come near the limit: an import saves thousands of
// quirls a second, and each reading walks the file's path. A reading is of the file open when
// it was made: another file, or the same one opened again, is read afresh.
void WarnIfDiskLow() {
    static std::int64_t lastFree = -1, readAt = 0;
    static std::uint32_t readInOpen = 0;
    constexpr std::int64_t PlentyOfRoom = 64 * 1024 * 1024, FreshMs = 200;
    const std::int64_t now = MonotonicMs();
    if (lastFree < PlentyOfRoom || now - readAt >= FreshMs || readInOpen != Data.OpenCount) {
        lastFree = FreeSpace(Data.Name);
        readAt = now;
        readInOpen = Data.OpenCount;
    }
    if (lastFree >= 0 && static_cast<std::uint64_t>(lastFree) < LowDiskSpace) ReportWarning("Disk space low!");
}

// Indexes the editor's text (or nothing for an unindexed quirl) into `list`; returns the
// word list's position or 0.
std::int32_t IndexText(const QuirlSettings& settings, WordList& list) {
    list.WordCount = 0;
    if (settings.Unindexed) return 0;
    BuildWordList(TheEditorLink(), list);
    return StoreWordList(list);
}

void CopySettingsToRecord(const QuirlSettings& settings, QuirlRecord& record) {
    record.HasReminder = settings.Activate != 0 ? 1 : 0;
    record.Project = settings.Project;
    record.ReservedPos = 0;
}

}  // namespace

// --- Settings -------------------------------------------------------------------------

void QuirlSettings::Init() {
    Created = Now();
    Modified = Activate = 0;
    Duration = 0;
    Priority = 0;
    Flags = Settings.EncryptDefault ? EncryptedFlag : 0;
    Unindexed = Reserved = Project = 0;
    dirty = true;
    position = 0;
}

std::int32_t QuirlSettings::Store() {
    if (dirty) {
        auto bytes = Encode();
        std::int32_t at = 0;
        AllocWriteBlock(bytes.data(), at, Size, BlockTypeQuirlSettings);
        position = at;
        dirty = false;
    }
    return position;
}

void QuirlSettings::Load(std::int32_t blockPosition) {
    std::uint8_t b[Size] = {};
    std::int32_t used = ReadBlock(blockPosition, b, sizeof b);
    DecodeFields({b, static_cast<std::size_t>(used)});
    position = blockPosition;
    dirty = false;
}

void QuirlSettings::Touch() {
    Modified = Now();
    dirty = true;
}

std::array<std::uint8_t, QuirlSettings::Size> QuirlSettings::Encode() const {
    std::array<std::uint8_t, Size> b{};
    PutU32(&b[CreatedField.at], Created);
    PutU32(&b[ModifiedField.at], Modified);
    PutU32(&b[ActivateField.at], Activate);
    PutU16(&b[DurationField.at], Duration);
    b[PriorityField.at] = Priority;
    b[FlagsField.at] = Flags;
    b[UnindexedField.at] = Unindexed;
    b[ReservedField.at] = Reserved;
    b[ProjectField.at] = Project;
    return b;
}

void QuirlSettings::DecodeFields(std::span<const std::uint8_t> bytes) {
    std::array<std::uint8_t, Size> b{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), Size), b.begin());
    Created = GetU32(&b[CreatedField.at]);
    Modified = GetU32(&b[ModifiedField.at]);
    Activate = GetU32(&b[ActivateField.at]);
    Duration = GetU16(&b[DurationField.at]);
    Priority = b[PriorityField.at];
    Flags = b[FlagsField.at];
    Unindexed = b[UnindexedField.at];
    Reserved = b[ReservedField.at];
    Project = b[ProjectField.at];
}

// --- Body -------------------------------------------------------------------------------

std::vector<std::uint8_t> EncodeBody(std::span<const Text> lines, bool encrypted) {
    std::size_t total = 0;
    for (const Text& line : lines) total += 1 + std::min(line.size(), MaxTextLength);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(total);
    for (const Text& line : lines) {
        std::size_t n = std::min(line.size(), MaxTextLength);
        bytes.push_back(static_cast<std::uint8_t>(n));
        for (std::size_t i = 0; i < n; ++i)
            bytes.push_back(encrypted ? static_cast<std::uint8_t>(line[i] ^ ScrambleMask) : line[i]);
    }
    return bytes;
}

std::vector<Text> DecodeBody(std::span<const std::uint8_t> bytes, bool encrypted) {
    std::vector<Text> lines;
    std::size_t i = 0;
    while (i < bytes.size()) {
        std::size_t length = bytes[i++];
        std::size_t n = std::min(length, bytes.size() - i);
        std::string chars(reinterpret_cast<const char*>(bytes.data() + i), n);
        if (encrypted)
            for (char& c : chars) c = static_cast<char>(static_cast<std::uint8_t>(c) ^ ScrambleMask);
        lines.push_back(Text::FromBytes(chars));
        i += n;
    }
    return lines;
}

std::int32_t SaveBody(EditorLink& editor) {
    if (!editor.IsChanged()) return editor.BodyPosition();
    std::vector<Text> lines;
    lines.reserve(editor.LineCount());
    for (std::size_t i = 0; i < editor.LineCount(); ++i) lines.push_back(editor.Line(i));
    std::vector<std::uint8_t> bytes = EncodeBody(lines, CurrentQuirlSettings.IsEncrypted());
    std::int32_t position = 0;
    BlockWriter writer;
    writer.Init(position, static_cast<std::int32_t>(bytes.size()), BlockTypeBody);
    if (!bytes.empty()) writer.Put(bytes.data(), bytes.size());
    writer.Done();
    editor.SetBodyPosition(position);
    editor.SetChanged(false);
    return position;
}

bool LoadBody(std::int32_t position, EditorLink& editor) {
    editor.ClearText();
    editor.SetBodyPosition(position);
    const bool encrypted = CurrentQuirlSettings.IsEncrypted();
    BlockReader reader;
    reader.Init(position);
    // A length byte that runs past the block's Used keeps what the block holds; the reader
    // would otherwise go on into the next block.
    std::int32_t left = reader.Used();
    std::uint8_t chars[256];
    while (!reader.AtEnd() && left > 0) {
        std::uint8_t length = 0;
        reader.Get(&length, 1);
        --left;
        std::int32_t n = std::min<std::int32_t>(length, left);
        if (n > 0) reader.Get(chars, static_cast<std::size_t>(n));
        left -= n;
        if (encrypted)
            for (std::int32_t i = 0; i < n; ++i) chars[i] ^= ScrambleMask;
        if (!editor.AppendLine(Text::FromBytes({reinterpret_cast<const char*>(chars), static_cast<std::size_t>(n)}))) {
            editor.ClearText();
            editor.SetChanged(false);
            return false;
        }
    }
    editor.SetChanged(false);
    return true;
}

// --- Quirls -----------------------------------------------------------------------------

bool LoadQuirl(std::int32_t position, std::int32_t& serial) {
    Ui().OpenStatus("Loading...");
    QuirlRecord record = ReadQuirlRecord(position);
    CurrentQuirlSettings.Load(record.QuirlSettingsPos);
    TheEditorLink().SetReadOnly(CurrentQuirlSettings.IsProtected());
    bool ok = LoadBody(record.BodyPos, TheEditorLink());
    serial = record.Serial;
    Ui().CloseStatus();
    return ok;
}

void RaiseNextSerial() {
    if (Data.Header.FirstQuirl == 0) return;
    const std::int32_t newest = ReadQuirlRecord(Data.Header.FirstQuirl).Serial;
    if (newest >= Settings.NextSerial)
        Settings.NextSerial = newest == std::numeric_limits<std::int32_t>::max() ? newest : newest + 1;
}

std::int32_t SaveNewQuirl() {
    EditorLink& editor = TheEditorLink();
    // The newest quirl's serial is in the list even when the counter did not reach the file.
    RaiseNextSerial();
    constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();
    if (Settings.NextSerial == Largest) ReportFatal("File corrupted: SERIAL");
    if (Settings.QuirlCount == Largest) ReportFatal("File corrupted: COUNT");
    QuirlRecord record;
    record.Serial = Settings.NextSerial;
    Settings.NextSerial = Settings.NextSerial + 1;
    editor.Compact();
    auto words = std::make_unique<WordList>();
    record.IndexPos = IndexText(CurrentQuirlSettings, *words);
    // A new quirl owns fresh blocks: a body or settings position the editor still
    // remembers belongs to another quirl.
    editor.SetChanged(true);
    CurrentQuirlSettings.dirty = true;
    record.BodyPos = SaveBody(editor);
    record.QuirlSettingsPos = CurrentQuirlSettings.Store();
    CopySettingsToRecord(CurrentQuirlSettings, record);
    record.NextQuirl = Data.Header.FirstQuirl;
    auto bytes = record.Encode();
    std::int32_t position = 0;
    AllocWriteBlock(bytes.data(), position, QuirlRecord::Size, BlockTypeQuirl);
    // The header names the new record at the commit, once the record is on disk.
    Data.Header.FirstQuirl = position;
    TheQuirlList().AddedAtHead(position, record, words->Hashes());
    Settings.QuirlCount = Settings.QuirlCount + 1;
    WarnIfDiskLow();
    return position;
}

std::int32_t TrySaveNewQuirl() {
    EditorLink& editor = TheEditorLink();
    const bool changed = editor.IsChanged();
    const std::int32_t body = editor.BodyPosition();
    const QuirlSettings settings = CurrentQuirlSettings;
    std::int32_t position = 0;
    if (ChangeDataFile([&] { position = SaveNewQuirl(); })) return position;
    editor.SetChanged(changed);
    editor.SetBodyPosition(body);
    CurrentQuirlSettings = settings;
    return 0;
}

bool TryUpdateQuirl(std::int32_t position) {
    EditorLink& editor = TheEditorLink();
    const bool changed = editor.IsChanged();
    const std::int32_t body = editor.BodyPosition();
    const QuirlSettings settings = CurrentQuirlSettings;
    if (ChangeDataFile([&] { UpdateQuirl(position); })) return true;
    editor.SetChanged(changed);
    editor.SetBodyPosition(body);
    CurrentQuirlSettings = settings;
    return false;
}

void UpdateQuirl(std::int32_t position) {
    EditorLink& editor = TheEditorLink();
    const QuirlRecord old = ReadQuirlRecord(position);
    QuirlRecord record = old;
    if (CurrentQuirlSettings.Unindexed)
        record.IndexPos = 0;
    else if (editor.IsChanged())
        record.IndexPos = IndexText(CurrentQuirlSettings, *std::make_unique<WordList>());
    record.BodyPos = SaveBody(editor);
    CurrentQuirlSettings.Touch();
    record.QuirlSettingsPos = CurrentQuirlSettings.Store();
    CopySettingsToRecord(CurrentQuirlSettings, record);
    // In place, once the new blocks are on disk; the old ones are freed with the commit.
    WriteQuirlRecord(record, position);
    TheQuirlList().Updated(position, record);
    const std::int32_t before[4] = {old.BodyPos, old.IndexPos, old.QuirlSettingsPos, old.ReservedPos};
    const std::int32_t after[4] = {record.BodyPos, record.IndexPos, record.QuirlSettingsPos, record.ReservedPos};
    for (int i = 0; i < 4; ++i)
        if (before[i] != after[i]) FreeBlock(before[i]);
    WarnIfDiskLow();
}

namespace {
int quirlsPerCommit = 0;   // 0: DefaultQuirlsPerCommit or CommitIntervalMs
}  // namespace

void SetQuirlsPerCommit(int quirls) { quirlsPerCommit = quirls > 0 ? quirls : 0; }

CommitPacer::CommitPacer() : since_(MonotonicMs()) {}

void CommitPacer::Changed() {
    ++changed_;
    const bool due = quirlsPerCommit > 0 ? changed_ >= quirlsPerCommit
                                         : changed_ >= DefaultQuirlsPerCommit || MonotonicMs() - since_ >= CommitIntervalMs;
    if (!due) return;
    FlushDataFile();
    changed_ = 0;
    since_ = MonotonicMs();
}

std::int32_t QuirlListStepLimit() {
    // No list can hold more records than the file has room for.
    return DataFileSize() / (BlockHeaderSize + static_cast<std::int32_t>(QuirlRecord::Size)) + 1;
}

namespace {

// True when the block at `candidate` is a quirl record whose NextQuirl is `position`. The
// candidate comes from the list map, so it is looked at without trusting it: anything that
// is not a sound record there is a plain no, never a fatal error.
bool Precedes(std::int32_t candidate, std::int32_t position) {
    if (candidate <= 0) return false;
    std::uint8_t b[BlockHeaderSize + QuirlRecord::Size];
    if (ReadFileAt(Data.File, candidate, b, sizeof b) != static_cast<long>(sizeof b)) return false;
    const BlockHeader header = BlockHeader::Decode(b);
    return header.Signature1 == BlockSignature && header.Signature2 == BlockSignature && header.FID == candidate &&
           header.BlockType == BlockTypeQuirl && header.Used >= 4 &&
           GetI32(b + BlockHeaderSize + QuirlRecord::NextQuirlField.at) == position;
}

// Walks the whole list from its head, laying the list map anew on the way; the record
// whose NextQuirl is `position` (fatal "PRECPH" when there is none).
std::int32_t WalkForPredecessor(std::int32_t position) {
    const BlockView& view = BlockView::OfDataFile();
    QuirlListMap& map = TheQuirlList();
    map.StartWalk();
    const std::int32_t limit = QuirlListStepLimit();
    std::int32_t found = 0;
    std::int32_t current = Data.Header.FirstQuirl;
    for (std::int32_t steps = 0; current != 0; ++steps) {
        if (steps > limit) ReportFatal("File corrupted: QLOOP");
        std::span<const std::uint8_t> bytes;
        QuirlRecord record = view.Block(current, bytes, QuirlRecord::Size) ? QuirlRecord::Decode(bytes)
                                                                           : ReadQuirlRecord(current);
        map.Walked(current, record);
        if (record.NextQuirl == position && found == 0) found = current;
        current = record.NextQuirl;
    }
    map.EndWalk();
    if (found == 0) ReportFatal("PRECPH");
    return found;
}

}  // namespace

std::int32_t FindPredecessor(std::int32_t position) {
    if (position == Data.Header.FirstQuirl) return 0;
    // The map is taken only when the file agrees with it.
    const std::int32_t known = TheQuirlList().Predecessor(position);
    if (known > 0 && Precedes(known, position)) return known;
    return WalkForPredecessor(position);
}

void DeleteQuirl(std::int32_t position) {
    if (Settings.QuirlCount == std::numeric_limits<std::int32_t>::min()) ReportFatal("File corrupted: COUNT");
    const QuirlRecord record = ReadQuirlRecord(position);
    const std::int32_t predecessor = FindPredecessor(position);
    // Unlinked first; the blocks are freed by the commit, once no link on disk leads to them.
    if (predecessor != 0) {
        QuirlRecord before = ReadQuirlRecord(predecessor);
        before.NextQuirl = record.NextQuirl;
        WriteQuirlRecord(before, predecessor);
    } else {
        Data.Header.FirstQuirl = record.NextQuirl;
    }
    TheQuirlList().Removed(position);
    const std::int32_t links[5] = {position, record.BodyPos, record.IndexPos, record.QuirlSettingsPos,
                                   record.ReservedPos};
    for (int i = 0; i < 5; ++i) {
        if (std::find(links, links + i, links[i]) != links + i) continue;
        FreeBlock(links[i]);
    }
    // The header block is already on disk as it stands: the last block freed wrote it, and
    // the count lives in the settings record, written at close.
    Settings.QuirlCount = Settings.QuirlCount - 1;
}

}  // namespace quirls
