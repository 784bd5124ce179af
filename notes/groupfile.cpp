// Group import and export over the group text format (notes/grouptext.h).
//
// Export walks the group from its first member to the New record, writing each quirl as it
// is shown, so what is written is exactly what the editor shows (encrypted texts in plain,
// tagged to be stored encrypted again). Import fills the New record from the file one quirl
// at a time and saves it as a new quirl; it never touches a stored quirl, so stopping at any
// point leaves the data file consistent with the quirls imported so far.
#include "notes/groupfile.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/blockview.h"
#include "datafile/settings.h"
#include "editor/documentreader.h"
#include "notes/editorlink.h"
#include "notes/group.h"
#include "notes/grouptext.h"
#include "notes/notesui.h"
#include "notes/quirl.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/report.h"
#include "platform/screen.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/helpfile.h"

namespace quirls {

namespace {

// Below this many free bytes on the data file's drive the import stops.
constexpr std::int64_t ImportDiskReserve = 10240;
// The export's write buffer.
constexpr std::size_t ExportBufferSize = 4096;
// The recognition of word-processor files looks at this many bytes.
constexpr std::size_t RecognitionBytes = 2000;
// The settings record's field for the group file name holds this many characters.
constexpr std::size_t MaxGroupFileName = 80;

// Buffered writes to the export file; after the first failure nothing more is written.
// The file is made with an exclusive create, so a file that appears between the test for
// an existing one and the create is never overwritten. EndQuirl marks where a complete
// quirl ends; after a failed write the file is cut back to the last such place, so that it
// never ends in part of a quirl.
class ExportWriter {
public:
    ~ExportWriter() { Close(); }
    // A DOS error code: 0 when made, 80 when the name exists (also as a link).
    int Create(const std::string& path) {
        buffer_.reserve(ExportBufferSize);
        return CreateNewFile(path, file_);
    }
    bool Put(const std::string& bytes) {
        if (failed_) return false;
        buffer_ += bytes;
        if (buffer_.size() >= ExportBufferSize) Flush();
        return !failed_;
    }
    void EndQuirl() {
        if (!failed_) ends_.push_back(written_ + buffer_.size());
    }
    bool Flush() {
        if (!failed_ && !buffer_.empty()) {
            const long n = WriteFile(file_, buffer_.data(), buffer_.size());
            if (n > 0) written_ += static_cast<std::size_t>(n);
            failed_ = n != static_cast<long>(buffer_.size());
            noRoom_ = failed_ && LastWriteFoundNoRoom();
        }
        buffer_.clear();
        while (!ends_.empty() && ends_.front() <= written_) {
            lastEnd_ = ends_.front();
            ends_.pop_front();
            ++quirls_;
        }
        if (failed_ && written_ != lastEnd_) {
            // Part of a quirl is in the file: cut back to the end of the one before it.
            ends_.clear();
            TruncateFile(file_, static_cast<std::int64_t>(lastEnd_));
            written_ = lastEnd_;
        }
        return !failed_;
    }
    // Closes the file; false when a write failed (the file then ends after `Quirls()` quirls).
    bool Close() {
        if (!file_.IsOpen()) return !failed_;
        Flush();
        CloseFile(file_);
        return !failed_;
    }
    bool NoRoom() const { return noRoom_; }
    int Quirls() const { return quirls_; }

private:
    FileHandle file_;
    std::string buffer_;
    std::deque<std::size_t> ends_;   // file offsets after complete quirls not yet all written
    std::size_t written_ = 0;        // bytes in the file
    std::size_t lastEnd_ = 0;        // the end of the last complete quirl in the file
    int quirls_ = 0;                 // complete quirls in the file
    bool failed_ = false;
    bool noRoom_ = false;
};

// Word-processor files come through the document reader; their lines are CP437 already.
class DocumentLineSource : public GroupLineSource {
public:
    explicit DocumentLineSource(std::unique_ptr<DocumentReader> reader) : reader_(std::move(reader)) {}
    bool AtEnd() const override { return reader_->AtEnd(); }
    Text ReadLine(bool) override { return reader_->ReadLine(); }
    void SetReadCheck(ReadCheck check) override { reader_->SetReadCheck(std::move(check)); }

private:
    std::unique_ptr<DocumentReader> reader_;
};

// The line source for a file's bytes, read as a stream: the document reader's recognition
// decides between plain text (UTF-8 text first) and a word processor's document. A file of
// the recovery tool is plain text, whatever its scrambled lines hold.
std::unique_ptr<GroupLineSource> SourceFor(std::unique_ptr<ByteSource> bytes) {
    std::string head = ReadHead(*bytes, RecognitionBytes);
    DocumentKind kind =
        HoldsRecoveredQuirls(head)
            ? DocumentKind::PlainText
            : DocumentReader::Recognise(head, std::max<std::int64_t>(bytes->Size(), static_cast<std::int64_t>(head.size())));
    bytes->Rewind();
    if (kind == DocumentKind::PlainText || kind == DocumentKind::Unknown)
        return std::make_unique<GroupTextSource>(std::move(bytes));
    return std::make_unique<DocumentLineSource>(std::make_unique<DocumentReader>(std::move(bytes), kind));
}

// An unknown figure (-1) neither stops the import nor counts as running out.
bool DiskHasRoom() {
    std::int64_t free = FreeSpace(Data.Name);
    return free < 0 || free > ImportDiskReserve;
}

bool DiskRanOut() {
    std::int64_t free = FreeSpace(Data.Name);
    return free >= 0 && free < ImportDiskReserve;
}

// The free-space test between the quirls of one file. The figure is read again whenever
// what the import may have written since the last reading (an upper bound: twice the text
// for body and word list plus the fixed blocks) could have used half of the room above the
// reserve, and at least every 1,024 quirls; near a full disk that is every quirl.
class ImportDiskRoom {
public:
    bool HasRoom() {
        if (!known_ || quirls_ >= 1024 || (free_ >= 0 && written_ * 2 >= free_ - ImportDiskReserve)) {
            free_ = FreeSpace(Data.Name);
            known_ = true;
            written_ = 0;
            quirls_ = 0;
        }
        return free_ < 0 || free_ >= ImportDiskReserve;
    }
    void Saved(const std::vector<Text>& lines) {
        std::int64_t bytes = 512;
        for (const Text& line : lines) bytes += 2 * (static_cast<std::int64_t>(line.size()) + 1);
        written_ += bytes;
        ++quirls_;
    }

private:
    bool known_ = false;
    std::int64_t free_ = -1;
    std::int64_t written_ = 0;
    int quirls_ = 0;
};

// "There is text in the New record:" with Save it, Junk it and Abort; Escape is Abort.
enum class NewRecordAnswer : std::uint8_t { Save = 0, Junk = 1, Abort = 2 };

NewRecordAnswer AskAboutNewRecord() {
    Dialog dialog(40, 9);
    dialog.WriteAt(2, 2, "There is text in the New record:");
    std::uint8_t choice = static_cast<std::uint8_t>(NewRecordAnswer::Abort);
    dialog.Add(std::make_unique<ButtonBar>(5, 4, choice, 3, Text("Save itJunk it Abort"), 7,
                                           "GrImp5"_help));
    dialog.DrawAll();
    KeyText key;
    dialog.Run(key);
    if (key == KeyEsc || choice > 2) return NewRecordAnswer::Abort;
    return static_cast<NewRecordAnswer>(choice);
}

// Asks whether to export texts that would not come back whole: Cancel (the first button, so
// Enter and Esc give it) or Export.
bool AskExportAnyway(const ExportLoss& loss) {
    auto quirls = [](std::size_t n) {
        return NumberToText(static_cast<long long>(n)) + (n == 1 ? " quirl holds" : " quirls hold");
    };
    std::vector<Text> lines;
    if (loss.separatorQuirls > 0) lines.push_back(quirls(loss.separatorQuirls) + " the separator in a line,");
    if (loss.tagQuirls > 0)
        lines.push_back((loss.separatorQuirls > 0 ? Text("and ") : Text()) + quirls(loss.tagQuirls) +
                        " a line that looks like a tag,");
    lines.push_back("which an import would not read back as it is.");
    std::size_t width = 0;
    for (const Text& line : lines) width = std::max(width, line.size());
    Dialog dialog(static_cast<int>(width) + 4, static_cast<int>(lines.size()) + 7);
    for (std::size_t i = 0; i < lines.size(); ++i) dialog.WriteAt(2, static_cast<int>(i) + 1, lines[i]);
    std::uint8_t choice = 0;
    dialog.Add(std::make_unique<ButtonBar>(3, static_cast<int>(lines.size()) + 2, choice, 2, Text(" Cancel  Export "), 8,
                                           "GrEx4"_help));
    dialog.DrawAll();
    KeyText key;
    dialog.Run(key);
    return key != KeyEsc && choice == 1;
}

}  // namespace

ExportLoss CheckExportLoss(const Text& separator) {
    ExportLoss loss;
    Group& group = TheGroup();
    const BlockView& view = BlockView::OfDataFile();
    // The blocks in place where the view has them: this look runs over the whole group
    // before every export.
    auto blockBytes = [&](std::int32_t position, std::size_t limit, std::vector<std::uint8_t>& copy) {
        std::span<const std::uint8_t> bytes;
        if (view.Block(position, bytes, limit)) return bytes;
        copy = LoadBlock(position);
        if (copy.size() > limit) copy.resize(limit);
        return std::span<const std::uint8_t>(copy);
    };
    const std::string_view sought = separator.bytes();
    std::vector<std::uint8_t> copy;
    // A size_t index: a group of 65,535 members has its last at the largest 16-bit number.
    for (std::size_t i = 1; i <= group.MemberCount(); ++i) {
        const QuirlRecord record =
            QuirlRecord::Decode(blockBytes(group.Member(static_cast<std::uint16_t>(i)).Position, QuirlRecord::Size, copy));
        QuirlSettings settings;
        settings.DecodeFields(blockBytes(record.QuirlSettingsPos, QuirlSettings::Size, copy));
        const bool encrypted = settings.IsEncrypted();
        const std::span<const std::uint8_t> body = blockBytes(record.BodyPos, AnyUsed, copy);
        bool separatorLine = false, tagLine = false;
        char line[256];
        for (std::size_t at = 0; at < body.size() && !(separatorLine && tagLine);) {
            const std::size_t n = std::min<std::size_t>(body[at], body.size() - at - 1);
            for (std::size_t k = 0; k < n; ++k)
                line[k] = static_cast<char>(encrypted ? body[at + 1 + k] ^ ScrambleMask : body[at + 1 + k]);
            const std::string_view text(line, n);
            if (!sought.empty() && text.find(sought) != std::string_view::npos) separatorLine = true;
            if (text.starts_with("<<") && text.find(">>") != std::string_view::npos) tagLine = true;
            at += 1 + n;
        }
        loss.separatorQuirls += separatorLine ? 1 : 0;
        loss.tagQuirls += tagLine ? 1 : 0;
    }
    return loss;
}

Text UnableToOpenText(const Text& fileName) {
    return Text("Unable to open file ") + '"' + fileName + '"' + '!';
}

Text UnableToOpenText(const std::string& path) { return UnableToOpenText(ShowPath(path).shown); }

namespace {

// The file name of the export and the import, remembered between the two and across runs.
RememberedFileName& GroupFile() {
    static RememberedFileName name(Settings.GroupFileName, MaxGroupFileName);
    return name;
}

}  // namespace

// --- Export -----------------------------------------------------------------------

bool WriteGroupFile(const Text& fileName, const Text& separator, bool withSettings) {
    return WriteGroupFile(PathFromText(fileName), separator, withSettings);
}

bool WriteGroupFile(const std::string& path, const Text& separator, bool withSettings) {
    Group& group = TheGroup();
    if (path.empty() || group.MemberCount() == 0) return false;
    FileHandle probe;
    if (OpenFile(path, OpenMode::ReadOnly, probe) == DosOk || FileExists(path)) {
        CloseFile(probe);
        ReportWarning("File already exists.  Aborting.");
        return false;
    }
    // Before anything is written: the shown quirl saved, then a look for lines the format
    // cannot carry back, so that the user can choose another separator.
    group.GoToMember(0);
    if (ExportLoss loss = CheckExportLoss(separator); loss.Any() && !AskExportAnyway(loss)) return false;
    ExportWriter writer;
    if (int error = writer.Create(path); error != 0) {
        ReportWarning(error == DosFileExists ? Text("File already exists.  Aborting.") : UnableToOpenText(path));
        return false;
    }

    LongWork work;
    group.GoToMember(1);
    EditorLink& editor = TheEditorLink();
    bool ok = true;
    while (ok) {
        {
            Ui().OpenStatus("Writing...");
            std::string quirl;
            if (withSettings) quirl += GroupTagLines(CurrentQuirlSettings);
            for (std::size_t i = 0; i < editor.LineCount(); ++i) {
                quirl += ToUtf8(editor.Line(i));
                quirl += '\n';
            }
            ok = writer.Put(quirl) && writer.Put(ToUtf8(separator) + "\n");
            if (ok) writer.EndQuirl();
            Ui().CloseStatus();
        }
        if (!ok) break;
        group.StepGroup(+1);
        if (group.CurrentIndex() == 0) break;
    }
    if (!writer.Close()) {
        // The file ends after the last complete quirl; what was not written is said.
        const Text count = NumberToText(writer.Quirls()) + " of " + NumberToText(group.MemberCount()) +
                           " quirls exported.";
        ReportWarning(writer.NoRoom() ? Text("Ran out of disk space! ") + count : Text("Write error! ") + count);
    }
    return true;
}

void ExportGroup() {
    std::string fileName = GroupFile().Get();
    Text separator = Settings.Separator;
    std::uint8_t withSettings = 0;
    std::uint8_t choice = 0;
    {
        Dialog dialog(40, 15);
        dialog.WriteAt(2, 1, "Export Group to text file:");
        dialog.WriteAt(2, 3, "File name:");
        dialog.Add(std::make_unique<FileNameField>(2, 4, fileName, 36, "GrEx1"_help));
        dialog.WriteAt(2, 6, "Quirl separator string:");
        dialog.Add(std::make_unique<TextField>(2, 7, separator, 36, "GrEx2"_help));
        dialog.Add(std::make_unique<CheckBox>(2, 9, withSettings, "Include settings", "GrEx3"_help));
        dialog.AddOkCancel(choice);
        if (!dialog.RunToAnswer()) return;
    }
    if (fileName.empty() || TheGroup().MemberCount() == 0) return;
    if (!WriteGroupFile(fileName, separator, withSettings != 0)) return;
    GroupFile().Set(fileName);
    Settings.Separator = separator;
}

// --- Import -----------------------------------------------------------------------

namespace {

// A save of this import found no room (and said so).
bool importFoundNoRoom = false;

// Reads the quirls of one source into new quirls; false when the user stopped it with Esc
// (the quirls read so far stay, the one being read is saved as far as it came) or a save
// found no room on the disk.
bool ImportFromSource(GroupLineSource& source, const Text& separator, bool includeSeparator, bool readSettings) {
    bool stopped = false;
    source.SetReadCheck([&](std::int64_t) {
        if (Ui().EscapeWaiting()) stopped = true;
        return !stopped;
    });
    if (!ImportQuirls(source, separator, includeSeparator, readSettings)) importFoundNoRoom = true;
    return !stopped && !importFoundNoRoom;
}

}  // namespace



void ImportGroupFile(const Text& fileName, const Text& separator, bool includeSeparator,
                     bool readSettings) {
    ImportGroupFile(PathFromText(fileName), separator, includeSeparator, readSettings);
}

bool ImportGroupFile(const std::string& path, const Text& separator, bool includeSeparator,
                     bool readSettings) {
    std::unique_ptr<ByteSource> bytes = OpenFileSource(path);
    if (!bytes) {
        ReportWarning(UnableToOpenText(path));
        return true;
    }
    std::unique_ptr<GroupLineSource> source = SourceFor(std::move(bytes));
    return ImportFromSource(*source, separator, includeSeparator, readSettings);
}

void ImportGroupText(std::string bytes, const Text& separator, bool includeSeparator,
                     bool readSettings) {
    std::unique_ptr<GroupLineSource> source = SourceFor(MemorySource(std::move(bytes)));
    ImportFromSource(*source, separator, includeSeparator, readSettings);
}

bool ImportQuirls(GroupLineSource& source, const Text& separator, bool includeSeparator, bool readSettings) {
    LongWork work;
    GroupReadOptions options{separator, includeSeparator, readSettings};
    Group& group = TheGroup();
    EditorLink& editor = TheEditorLink();
    MemoryLowCheck memoryLow = [](std::size_t held) {
        return static_cast<std::int64_t>(MemAvail()) - static_cast<std::int64_t>(held) <
               static_cast<std::int64_t>(ImportMemoryReserve);
    };

    std::vector<Text> lines;
    ImportDiskRoom disk;
    CommitPacer commits;
    // A save leaves the quirl settings at their defaults; only the first quirl and one after
    // a blank quirl need them set here.
    bool freshSettings = false;
    while (!source.AtEnd()) {
        GroupQuirlEnd end;
        {
            Ui().OpenStatus("Reading...");
            if (!freshSettings) CurrentQuirlSettings.Init();
            freshSettings = false;
            lines.clear();
            end = ReadGroupQuirl(source, options, CurrentQuirlSettings, lines, memoryLow);
            editor.ClearText();
            for (const Text& line : lines) {
                if (!editor.AppendLine(line)) {
                    end = GroupQuirlEnd::LowMemory;
                    break;
                }
            }
            editor.SetBodyPosition(0);
            editor.SetChanged(true);
            if (end == GroupQuirlEnd::LowMemory) ReportWarning("Not enough memory!");
            Ui().CloseStatus();
        }
        if (editor.IsBlank()) {
            // Nothing to save; the New record is left empty for the next quirl.
            editor.ClearText();
        } else {
            // Saving adds the quirl to the end of the group and empties the New record; the
            // new quirl is shown, then the New record again, so the screen follows the import.
            // A save that finds no room ends the import, its quirl left in the New record.
            if (!group.SaveCurrent(true)) return false;
            group.StepGroup(-1);
            group.GoToMember(0);
            disk.Saved(lines);
            freshSettings = true;
            // The quirls saved so far are committed now and then (CommitPacer).
            commits.Changed();
        }
        if (end == GroupQuirlEnd::EndOfFile || !disk.HasRoom()) break;
    }
    editor.ClearText();
    editor.SetChanged(false);
    CurrentQuirlSettings.Init();
    return true;
}

bool ImportMatchingFiles(const Text& fileName, const Text& separator, bool includeSeparator,
                         bool readSettings) {
    return ImportMatchingFiles(PathFromText(fileName), separator, includeSeparator, readSettings);
}

bool ImportMatchingFiles(const std::string& fileName, const Text& separator, bool includeSeparator,
                         bool readSettings) {
    std::string pattern = FullPath(fileName);
    std::string directory = DirectoryOf(pattern);
    std::vector<DirEntry> entries;
    std::vector<std::string> files;
    bool anyReadable = false;
    if (FindFiles(pattern, AttrReadOnly | AttrArchive, entries) == DosOk) {
        for (const DirEntry& entry : entries) {
            if (entry.attributes & AttrDirectory) continue;
            files.push_back(directory + entry.name);
            FileHandle probe;
            if (!anyReadable && OpenRegularFile(files.back(), probe) == DosOk) {
                CloseFile(probe);
                anyReadable = true;
            }
        }
    }
    // When no match can be read the import ends here, before the question about the New
    // record, whose answer could throw away text for nothing. Otherwise a match that cannot
    // be read gets its own warning when its turn comes.
    if (!anyReadable) {
        ReportWarning(UnableToOpenText(fileName));
        return false;
    }

    Group& group = TheGroup();
    group.GoToMember(0);
    EditorLink& editor = TheEditorLink();
    if (!editor.IsBlank()) {
        switch (AskAboutNewRecord()) {
        case NewRecordAnswer::Save:
            if (!group.SaveCurrent()) return false;   // no room: the text stays, nothing is read
            break;
        case NewRecordAnswer::Junk:
            editor.ClearText();
            editor.SetChanged(false);
            CurrentQuirlSettings.Init();
            break;
        case NewRecordAnswer::Abort: return false;
        }
    }

    // Each matching file by the name the directory holds, so a name that CP437 cannot show
    // is opened as it is; Esc stops the whole import.
    importFoundNoRoom = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        // Esc is also looked for between two files: one shorter than a read check's bytes
        // is never looked at while it is read, and a wild card may match thousands of them.
        if (i > 0 && Ui().EscapeWaiting()) break;
        if (!DiskHasRoom()) break;
        if (!ImportGroupFile(file, separator, includeSeparator, readSettings)) break;
    }
    // A save that found no room has said so already.
    if (!importFoundNoRoom && DiskRanOut()) ReportWarning("Ran out of disk space!");
    return true;
}

void ImportGroup() {
    std::string fileName = GroupFile().Get();
    Text separator = Settings.Separator;
    std::uint8_t includeSeparator = Settings.IncludeSeparator;
    std::uint8_t readSettings = 1;
    std::uint8_t choice = 0;
    {
        Dialog dialog(40, 18);
        dialog.WriteAt(2, 1, "Import Group from text file:");
        dialog.WriteAt(2, 3, "File name:");
        dialog.Add(std::make_unique<FileNameField>(2, 4, fileName, 36, "GrImp1"_help));
        dialog.WriteAt(2, 5, "(Wild cards accepted)");
        dialog.WriteAt(2, 7, "Quirl separator string:");
        dialog.Add(std::make_unique<TextField>(2, 8, separator, 36, "GrImp2"_help));
        dialog.Add(std::make_unique<CheckBox>(2, 10, includeSeparator, "Include separator in quirl",
                                              "GrImp3"_help));
        dialog.Add(std::make_unique<CheckBox>(2, 12, readSettings, "Read settings", "GrImp4"_help));
        dialog.AddOkCancel(choice);
        if (!dialog.RunToAnswer()) return;
    }
    if (fileName.empty() || separator.empty()) return;
    ImportMatchingFiles(fileName, separator, includeSeparator != 0, readSettings != 0);
    GroupFile().Set(fileName);
    Settings.Separator = separator;
    FlushDataFile();
}

}  // namespace quirls
