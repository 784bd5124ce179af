// Group text format: the tag lines, the line reader and the separator rules.
//
// The reader never fails: any bytes give some sequence of quirls. A tag value that does not
// read (a date that does not exist, a number that is not one) sets 0, and a project number
// outside 0-20 counts as no project, so nothing taken from a file can point past the
// project table.
#include "notes/grouptext.h"

#include <algorithm>
#include <utility>

#include "datafile/settings.h"
#include "tui/datetime.h"

namespace quirls {

namespace {

// Column of the forced break when a long line has no blank early enough (as the document
// reader breaks such lines), and the last column a break at a blank may take.
constexpr std::size_t ForcedBreak = 70;
constexpr std::size_t LastBreakColumn = 78;

void AppendLine(std::string& out, std::string_view utf8) {
    out.append(utf8);
    out.push_back('\n');
}

void AppendDateTag(std::string& out, const char* tag, PackedDateTime value) {
    out.append(tag);
    out.append(ToUtf8(FormatDateTime(value)));
    out.append(">>\n");
}

void AppendNumberTag(std::string& out, const char* tag, unsigned value) {
    out.append(tag);
    out.append(std::to_string(value));
    out.append(">>\n");
}

bool StartsWith(const Text& line, std::string_view prefix) {
    return line.bytes().substr(0, prefix.size()) == prefix;
}

PackedDateTime DateAfterTag(const Text& line, std::size_t tagLength) {
    DateStamp value = ParseDateTime(line.substr(std::min(tagLength, line.size()), 14));
    return value == InvalidDate ? 0 : value;
}

// The digits between the tag and the first ">" of the line; 0 when they are not a number.
unsigned long NumberAfterTag(const Text& line, std::size_t tagLength) {
    std::size_t end = line.find('>', tagLength);
    if (end == std::string::npos) end = line.size();
    bool ok = false;
    long long value = TextToNumber(line.substr(tagLength, end - tagLength), ok);
    if (!ok || value < 0) return 0;
    return static_cast<unsigned long>(value);
}

}  // namespace

// --- Writing ----------------------------------------------------------------------

std::string GroupTagLines(const QuirlSettings& s) {
    std::string out;
    AppendDateTag(out, CreatedTag, s.Created);
    if (s.Modified != 0) AppendDateTag(out, ModifiedTag, s.Modified);
    if (s.Activate != 0) AppendDateTag(out, ActivateTag, s.Activate);
    if (s.Duration != 0) AppendNumberTag(out, DurationTag, s.Duration);
    if (s.Priority != 0) AppendNumberTag(out, PriorityTag, s.Priority);
    if (s.Project != 0) AppendNumberTag(out, ProjectTag, s.Project);
    if (s.IsProtected()) AppendLine(out, ProtectTag);
    if (s.Unindexed == 1) AppendLine(out, UnindexedTag);
    if (s.IsEncrypted()) AppendLine(out, EncryptTag);
    return out;
}

void AppendGroupQuirl(std::string& out, const QuirlSettings& settings,
                      std::span<const Text> lines, bool withSettings, const Text& separator) {
    if (withSettings) out += GroupTagLines(settings);
    for (const Text& line : lines) AppendLine(out, ToUtf8(line));
    AppendLine(out, ToUtf8(separator));
}

// --- The line reader ----------------------------------------------------------------

GroupTextSource::GroupTextSource(std::string bytes) : bytes_(std::move(bytes)) {}

bool GroupTextSource::AtEnd() const { return !carrying_ && pos_ >= bytes_.size(); }

Text GroupTextSource::ReadLine(bool raw) {
    Text line;
    if (carrying_) {
        line = std::move(carry_);
        carry_.clear();
        carrying_ = false;
    } else {
        std::size_t end = bytes_.find_first_of("\r\n", pos_);
        if (end == std::string::npos) end = bytes_.size();
        std::string_view physical = std::string_view(bytes_).substr(pos_, end - pos_);
        pos_ = end;
        if (pos_ < bytes_.size()) {
            if (bytes_[pos_] == '\r' && pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\n') ++pos_;
            ++pos_;
        }
        if (raw) {
            line = Text::FromBytes(physical);
        } else {
            std::string cleaned;
            cleaned.reserve(physical.size());
            for (char c : physical) {
                unsigned char b = static_cast<unsigned char>(c);
                if (b == '\t') cleaned.push_back(' ');
                else if (b >= 0x20) cleaned.push_back(c);
            }
            line = DecodeFileLine(cleaned);
        }
    }
    if (line.size() <= GroupLineLength) return line;

    // The break: the last blank at or before column 78, not column 1; otherwise column 70.
    std::size_t cut = ForcedBreak;
    for (std::size_t col = LastBreakColumn; col >= 2; --col) {
        if (line[col - 1] == ' ') { cut = col; break; }
    }
    carry_ = line.substr(cut);
    carrying_ = true;
    line.erase(cut);
    return line;
}

// --- Reading quirls -----------------------------------------------------------------

bool ApplyGroupTag(const Text& line, QuirlSettings& s, bool& sourceScrambled) {
    auto is = [&](const char* tag) { return StartsWith(line, tag); };
    auto length = [](const char* tag) { return std::string_view(tag).size(); };
    if (is(CreatedTag)) s.Created = DateAfterTag(line, length(CreatedTag));
    else if (is(ModifiedTag)) s.Modified = DateAfterTag(line, length(ModifiedTag));
    else if (is(ActivateTag)) s.Activate = DateAfterTag(line, length(ActivateTag));
    else if (is(DurationTag))
        s.Duration = static_cast<std::uint16_t>(NumberAfterTag(line, length(DurationTag)));
    else if (is(PriorityTag))
        s.Priority = static_cast<std::uint8_t>(NumberAfterTag(line, length(PriorityTag)));
    else if (is(ProjectTag)) {
        auto project = static_cast<std::uint8_t>(NumberAfterTag(line, length(ProjectTag)));
        s.Project = project <= ProjectCount ? project : 0;
    }
    else if (is(ProtectTag)) s.Flags |= ProtectedFlag;
    else if (is(UnindexedTag)) s.Unindexed = 1;
    else if (is(EncryptTag)) s.Flags |= EncryptedFlag;
    else if (is(SourceEncryptedTag)) sourceScrambled = true;
    else return false;
    s.dirty = true;
    return true;
}

GroupQuirlEnd ReadGroupQuirl(GroupLineSource& source, const GroupReadOptions& options,
                             QuirlSettings& settings, std::vector<Text>& lines,
                             const MemoryLowCheck& memoryLow) {
    const Text& separator = options.separator;
    bool scrambled = false;
    std::size_t held = 0;
    while (!source.AtEnd()) {
        Text line = source.ReadLine(scrambled);

        // The separator is looked for in the line as the file holds it. A scrambled quirl
        // still ends at a plain separator line, which may be UTF-8.
        std::size_t at = separator.empty() ? std::string::npos : line.find(separator);
        bool plainSeparatorLine = false;
        if (at == std::string::npos && scrambled && !separator.empty()) {
            Text decoded = DecodeFileLine(line.bytes());
            at = decoded.find(separator);
            if (at != std::string::npos) {
                line = decoded;
                plainSeparatorLine = true;
            }
        }
        bool endsQuirl = at != std::string::npos;

        bool isTag = options.readSettings && StartsWith(line, "<<") &&
                     line.find(Text(">>")) != std::string::npos;
        if (isTag) {
            ApplyGroupTag(line, settings, scrambled);
        } else {
            if (scrambled && !plainSeparatorLine) {
                for (std::size_t i = 0; i < line.size(); ++i)
                    line.at(i) = static_cast<char>(line[i] ^ ScrambleMask);
            }
            if (endsQuirl && !options.includeSeparator) {
                line.erase(at, separator.size());
                if (line.empty()) return GroupQuirlEnd::Separator;
            }
            held += line.size() + sizeof(Text);
            lines.push_back(std::move(line));
        }
        if (endsQuirl) return GroupQuirlEnd::Separator;
        if (memoryLow && memoryLow(held)) return GroupQuirlEnd::LowMemory;
    }
    return GroupQuirlEnd::EndOfFile;
}

}  // namespace quirls
