// qrlfix: the banner and usage, the scan, and the output sections in their order.
//
// Each quirl (and each section) is put together whole before it joins the output, so a read
// that fails in the middle leaves the output ending after the last complete one.
#include "recovery/qrlfix.h"

#include <algorithm>
#include <cstdint>
#include <span>

#include "datafile/blockfile.h"
#include "notes/grouptext.h"
#include "notes/quirl.h"
#include "platform/clock.h"
#include "platform/country.h"
#include "platform/files.h"
#include "platform/report.h"
#include "platform/text.h"
#include "recovery/blockscan.h"
#include "recovery/filewindow.h"
#include "tools/appointmentstore.h"
#include "tools/todorecord.h"
#include "tui/datetime.h"

namespace quirls {

namespace {

constexpr std::string_view Banner =
    "QuirlsFix - save data from a damaged QUIRLS.DAT   25/03/92   For Quirls v2.x\n";

constexpr std::string_view Usage =
    "\n"
    "Usage:\n"
    "\n"
    "   QRLFIX QUIRLS.DAT > QRLFIX.TXT\n"
    "\n"
    "This creates a TEXT file called QRLFIX.TXT with all the savable\n"
    "data from your QUIRLS.DAT.  Erase the damaged QUIRLS.DAT and\n"
    "run Quirls to make a fresh blank QUIRLS.DAT.  Then use Group->Import\n"
    "to import the data from QRLFIX.TXT.\n"
    "\n"
    "Make sure that the \"Quirl separator string:\" is \"~!~\" (without the\n"
    "quotes) and that \"Include separator in quirl\" is off and \"Read\n"
    "settings\" is on when you import the file.\n";

// The separator the usage text names.
const Text Separator("~!~");

std::string OpenErrorText(const std::string& path, int error) {
    std::string text = "I/O error: cannot open \"" + path + "\"";
    switch (error) {
        case DosFileNotFound:
        case DosPathNotFound: return text + ": no such file";
        case DosAccessDenied: return text + ": access denied (Quirls may be using it, or it is not a regular file)";
        default: return text;
    }
}

class Recovery {
public:
    Recovery(const std::string& path, const QrlFixStreams& streams, const QrlFixTuning& tuning)
        : path_(path), streams_(streams), tuning_(tuning) {}

    int Run();

private:
    // Hands the output on once a piece is full (or always with `all`); false when it could not be written.
    bool Flush(bool all);
    bool Fail(const std::string& line);
    // The data of a found block (its first `limit` bytes); a failed read is reported and
    // ends the output.
    bool DataOf(const FoundBlock& block, bool follow, std::span<const std::uint8_t>& bytes,
                std::size_t limit = SIZE_MAX);

    bool ReadHeader(HeaderBlock& header);
    bool WriteQuirls();
    bool WriteOrphanBodies();
    bool WriteToDoList(const HeaderBlock& header);
    bool WriteAppointments();

    const std::string path_;
    const QrlFixStreams& streams_;
    const QrlFixTuning tuning_;
    std::string out_;
    bool outputFailed_ = false;
    FileWindow* window_ = nullptr;
    FoundBlocks found_;
};

bool Recovery::Flush(bool all) {
    if (outputFailed_) return false;
    if (out_.empty() || (!all && out_.size() < tuning_.outputBytes)) return true;
    if (!streams_.output(out_)) {
        outputFailed_ = true;
        streams_.errorLine("I/O error: the output could not be written");
        return false;
    }
    out_.clear();
    return true;
}

bool Recovery::Fail(const std::string& line) {
    Flush(true);
    streams_.errorLine(line);
    return false;
}

bool Recovery::DataOf(const FoundBlock& block, bool follow, std::span<const std::uint8_t>& bytes,
                      std::size_t limit) {
    const std::int64_t at = static_cast<std::int64_t>(block.Position) + BlockHeaderSize;
    if (window_->Read(at, std::min(static_cast<std::size_t>(block.Used), limit), follow, bytes)) return true;
    return Fail("I/O error: cannot read \"" + path_ + "\" at byte " + std::to_string(window_->FailedAt()) +
                " (the block at " + std::to_string(block.Position) + "); the output stops here");
}

// Only a header block that stands where a new file has it is used; its checks are the
// scan's (signatures, FID). A shorter block leaves the rest of the image zero, a longer one
// gives its first 33 bytes.
bool Recovery::ReadHeader(HeaderBlock& header) {
    header = HeaderBlock{};
    header.Version = 0;
    const FoundBlock* block = found_.Find(4);
    if (block == nullptr || block->BlockType != BlockTypeHeader) return true;
    std::span<const std::uint8_t> bytes;
    if (!DataOf(*block, false, bytes)) return false;
    std::uint8_t image[HeaderBlockSize] = {};
    std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), HeaderBlockSize), image);
    header = HeaderBlock::Decode(image);
    return true;
}

bool Recovery::WriteQuirls() {
    std::string quirl;
    for (FoundBlock& entry : found_.Entries()) {
        if (entry.BlockType != BlockTypeQuirl) continue;
        entry.Done = true;
        std::span<const std::uint8_t> bytes;
        if (!DataOf(entry, true, bytes)) return false;
        const QuirlRecord record = QuirlRecord::Decode(bytes);
        FoundBlock* body = record.BodyPos > 0 ? found_.Find(record.BodyPos) : nullptr;
        if (body == nullptr) continue;   // nothing to save without the text

        QuirlSettings settings;
        if (FoundBlock* block = record.QuirlSettingsPos > 0 ? found_.Find(record.QuirlSettingsPos) : nullptr) {
            block->Done = true;
            if (!DataOf(*block, false, bytes)) return false;
            settings.DecodeFields(bytes);
        } else {
            settings.Created = Now();
        }
        body->Done = true;
        if (!DataOf(*body, false, bytes)) return false;
        const std::vector<Text> lines = DecodeBody(bytes, false);
        AppendRecoveredQuirl(out_, settings, lines, Separator);
        if (!Flush(false)) return false;
    }
    return true;
}

// Bodies no record claimed: their lines as stored, without tags (whether they were
// scrambled is not known).
bool Recovery::WriteOrphanBodies() {
    for (FoundBlock& entry : found_.Entries()) {
        if (entry.BlockType != BlockTypeBody || entry.Done) continue;
        entry.Done = true;
        std::span<const std::uint8_t> bytes;
        if (!DataOf(entry, true, bytes)) return false;
        AppendGroupQuirl(out_, QuirlSettings{}, DecodeBody(bytes, false), false, Separator);
        if (!Flush(false)) return false;
    }
    return true;
}

// The list at the header's ToDoPos when a ToDo block was found there; otherwise the block
// with the most entries (the first among equals) whose layout byte is not below that of the
// best before it. A count that reads as negative never wins.
bool Recovery::WriteToDoList(const HeaderBlock& header) {
    FoundBlock* list = header.ToDoPos > 0 ? found_.Find(header.ToDoPos) : nullptr;
    if (list != nullptr && list->BlockType != BlockTypeToDo) list = nullptr;
    std::span<const std::uint8_t> bytes;
    if (list == nullptr) {
        std::uint8_t bestLayout = 0;
        std::int16_t bestCount = 0;
        for (FoundBlock& entry : found_.Entries()) {
            if (entry.BlockType != BlockTypeToDo || entry.Done) continue;
            if (!DataOf(entry, true, bytes, ToDoRecordHeaderSize)) return false;
            const ToDoRecordHeader head = DecodeToDoRecordHeader(bytes.data(), bytes.size());
            const auto count = static_cast<std::int16_t>(head.Count);
            if (head.Version >= bestLayout && count > bestCount) {
                bestLayout = head.Version;
                bestCount = count;
                list = &entry;
            }
        }
    }
    if (list == nullptr) return true;
    list->Done = true;
    if (!DataOf(*list, true, bytes)) return false;
    const ToDoRecordHeader head = DecodeToDoRecordHeader(bytes.data(), bytes.size());
    std::vector<ToDoEntry> entries;
    if (static_cast<std::int16_t>(head.Count) > 0) entries = DecodeToDoEntries(bytes.data(), bytes.size());

    out_ += "<<ToDoData>>\n:Recovered ToDo data\n";
    out_ += std::to_string(Country.DateOrder) + "\n";
    for (const ToDoEntry& entry : entries) {
        out_ += ToUtf8(FormatDateTime(entry.Due)) + "\n";
        out_ += ToUtf8(entry.Description) + "\n";
        Text flags = entry.Priority != 0 ? Text(1, static_cast<char>(entry.Priority)) : Text();
        flags += ',';
        flags += entry.Who + ',' + FormatDateTime(entry.Created) + ',' + ',';
        out_ += ToUtf8(flags) + std::to_string(entry.AttachedQuirl) + "\n";
    }
    out_ += ToUtf8(Separator) + "\n";
    return Flush(false);
}

bool Recovery::WriteAppointments() {
    bool any = false;
    for (FoundBlock& entry : found_.Entries()) {
        if (entry.BlockType != BlockTypeAppointmentDay || entry.Done) continue;
        entry.Done = true;
        std::span<const std::uint8_t> bytes;
        if (!DataOf(entry, true, bytes)) return false;
        const AppointmentDay day = AppointmentDay::Decode(bytes);
        if (!any) out_ += "<<AppointmentData>>\n:Recovered appointment data\n";
        any = true;
        std::string text = std::to_string(day.Year) + "\n" + std::to_string(day.Month) + "\n" +
                           std::to_string(day.Day) + "\n";
        for (const AppointmentSlot& slot : day.Slots) {
            Text line = PadLeft(NumberToText(slot.Hour), 2) + ':' + PadLeft(NumberToText(slot.Minute), 2) + ' ' + slot.Line;
            text += ToUtf8(line) + "\n";
        }
        out_ += text + "\n";
        if (!Flush(false)) return false;
    }
    return true;
}

int Recovery::Run() {
    out_ += "Processing....";
    FileHandle file;
    if (int error = OpenRegularFile(path_, file); error != DosOk) {
        out_ += "\n";
        Fail(OpenErrorText(path_, error));
        return 1;
    }
    struct Closer {
        FileHandle& file;
        ~Closer() { CloseFile(file); }
    } closer{file};
    const std::int64_t size = FileSize(file);
    if (size < 0) {
        out_ += "\n";
        Fail("I/O error: cannot read \"" + path_ + "\"");
        return 1;
    }
    FileWindow window(file, size, tuning_.windowBytes);
    window_ = &window;

    bool scanned = ScanForBlocks(window, found_, [this](bool block) {
        out_ += block ? "." : "?\n";
        Flush(false);
    });
    out_ += "\n";
    if (!scanned) {
        Flush(true);
        streams_.errorLine("I/O error: cannot read \"" + path_ + "\" at byte " + std::to_string(window.FailedAt()) +
                           "; the file was not scanned beyond it");
    }

    out_ += "Outputting data now.  Please wait....\n";
    // The lines above form a quirl of their own on import, so the first quirl saved comes
    // back with its own text only.
    out_ += ToUtf8(Separator) + "\n";
    HeaderBlock header;
    if (!ReadHeader(header)) return 1;
    if (!WriteQuirls() || !WriteOrphanBodies() || !WriteToDoList(header) || !WriteAppointments()) return 1;
    if (!Flush(true)) return 1;
    return scanned ? 0 : 1;
}

}  // namespace

QrlFixStreams ConsoleStreams() {
    return QrlFixStreams{[](std::string_view bytes) { return ConsoleOutput(bytes); },
                         [](std::string_view line) { ConsoleErrorLine(line); }};
}

int RunQrlFix(const std::vector<std::string>& arguments, const QrlFixStreams& streams, const QrlFixTuning& tuning) {
    if (arguments.size() != 1) return streams.output(std::string(Banner) + std::string(Usage)) ? 0 : 1;
    std::string banner(Banner);
    Recovery recovery(arguments[0], streams, tuning);
    if (!streams.output(banner)) {
        streams.errorLine("I/O error: the output could not be written");
        return 1;
    }
    return recovery.Run();
}

}  // namespace quirls
