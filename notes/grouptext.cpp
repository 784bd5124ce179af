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
// The file is read in chunks of this size; a physical line is decoded in pieces of at most
// MaxPiece bytes, so a line without end holds no more than that.
constexpr std::size_t ReadChunk = 16 * 1024;
constexpr std::size_t MaxPiece = 4096;
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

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

namespace {

// The tags up to "<<PROTECT>>" are the same in both forms; the switches that follow come in
// the export's order or in the recovery tool's.
void AppendTagLines(std::string& out, const QuirlSettings& s, bool recovered) {
    AppendDateTag(out, CreatedTag, s.Created);
    if (s.Modified != 0) AppendDateTag(out, ModifiedTag, s.Modified);
    if (s.Activate != 0) AppendDateTag(out, ActivateTag, s.Activate);
    if (s.Duration != 0) AppendNumberTag(out, DurationTag, s.Duration);
    if (s.Priority != 0) AppendNumberTag(out, PriorityTag, s.Priority);
    if (s.Project != 0) AppendNumberTag(out, ProjectTag, s.Project);
    if (s.IsProtected()) AppendLine(out, ProtectTag);
    if (recovered) {
        if (s.IsEncrypted()) {
            AppendLine(out, EncryptTag);
            AppendLine(out, SourceEncryptedTag);
        }
        if (s.Unindexed == 1) AppendLine(out, UnindexedTag);
    } else {
        if (s.Unindexed == 1) AppendLine(out, UnindexedTag);
        if (s.IsEncrypted()) AppendLine(out, EncryptTag);
    }
}

constexpr char HexDigits[] = "0123456789ABCDEF";

int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes of a "<<SCRAMBLEDLINE:...>>" line; false when the line is not one.
bool ReadScrambledLineTag(const Text& line, Text& bytes) {
    const std::string_view tag = ScrambledLineTag;
    std::string_view b = line.bytes();
    if (!b.starts_with(tag) || !b.ends_with(">>")) return false;
    std::string_view hex = b.substr(tag.size(), b.size() - tag.size() - 2);
    if (hex.size() % 2 != 0) return false;
    std::string out(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        int high = HexValue(static_cast<unsigned char>(hex[2 * i]));
        int low = HexValue(static_cast<unsigned char>(hex[2 * i + 1]));
        if (high < 0 || low < 0) return false;
        out[i] = static_cast<char>(high * 16 + low);
    }
    bytes = Text::FromBytes(out);
    return true;
}

Text Unscrambled(Text line) {
    for (std::size_t i = 0; i < line.size(); ++i) line.at(i) = static_cast<char>(line[i] ^ ScrambleMask);
    return line;
}

// Bytes of a plain line in CP437: a tab is a blank, other control bytes go.
Text PlainFileLine(std::string_view raw) {
    std::string cleaned;
    cleaned.reserve(raw.size());
    for (char c : raw) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b == '\t') cleaned.push_back(' ');
        else if (b >= 0x20) cleaned.push_back(c);
    }
    return DecodeFileLine(cleaned);
}

}  // namespace

std::string GroupTagLines(const QuirlSettings& s) {
    std::string out;
    AppendTagLines(out, s, false);
    return out;
}

void AppendGroupQuirl(std::string& out, const QuirlSettings& settings,
                      std::span<const Text> lines, bool withSettings, const Text& separator) {
    if (withSettings) out += GroupTagLines(settings);
    for (const Text& line : lines) {
        AppendUtf8(out, line);
        out.push_back('\n');
    }
    AppendLine(out, ToUtf8(separator));
}

std::string RecoveredTagLines(const QuirlSettings& s) {
    std::string out;
    AppendTagLines(out, s, true);
    return out;
}

// Mirrors the reader: a raw line is taken back as it is unless it holds a line end, holds
// the separator (as the file's bytes or read as a plain line) or looks like a tag.
bool ScrambledLineNeedsTag(const Text& raw, const Text& separator) {
    if (raw.bytes().find_first_of("\r\n") != std::string::npos) return true;
    if (LooksLikeGroupTag(raw)) return true;
    if (separator.empty()) return false;
    return raw.find(separator) != std::string::npos ||
           PlainFileLine(raw.bytes()).find(separator) != std::string::npos;
}

void AppendRecoveredQuirl(std::string& out, const QuirlSettings& settings,
                          std::span<const Text> storedLines, const Text& separator) {
    AppendTagLines(out, settings, true);
    for (const Text& line : storedLines) {
        if (!settings.IsEncrypted()) {
            AppendUtf8(out, line);
            out.push_back('\n');
        } else if (!ScrambledLineNeedsTag(line, separator)) {
            AppendLine(out, line.bytes());
        } else {
            out.append(ScrambledLineTag);
            for (std::size_t i = 0; i < line.size(); ++i) {
                out.push_back(HexDigits[line[i] >> 4]);
                out.push_back(HexDigits[line[i] & 0x0F]);
            }
            out.append(">>\n");
        }
    }
    AppendLine(out, ToUtf8(separator));
}

// --- The line reader ----------------------------------------------------------------

GroupTextSource::GroupTextSource(std::unique_ptr<ByteSource> source) : source_(std::move(source)) {
    while (window_.size() < ByteOrderMark.size() && Fill()) {}
    if (std::string_view(window_).starts_with(ByteOrderMark)) {
        pos_ = ByteOrderMark.size();
        consumed_ = static_cast<std::int64_t>(pos_);
    }
    if (pos_ >= window_.size()) Fill();
}

GroupTextSource::GroupTextSource(std::string bytes) : GroupTextSource(MemorySource(std::move(bytes))) {}

bool GroupTextSource::AtEnd() const { return pending_.empty() && !lineOpen_ && pos_ >= window_.size() && sourceDone_; }

// More bytes into the window (what was consumed goes first); false when none came.
bool GroupTextSource::Fill() {
    if (sourceDone_) return false;
    window_.erase(0, pos_);
    pos_ = 0;
    std::size_t old = window_.size();
    window_.resize(old + ReadChunk);
    std::size_t n = source_->Read(window_.data() + old, ReadChunk);
    window_.resize(old + n);
    if (n == 0) sourceDone_ = true;
    sinceCheck_ += n;
    if (check_ && sinceCheck_ >= ReadCheckBytes) {
        sinceCheck_ = 0;
        if (!check_(consumed_)) stopped_ = sourceDone_ = true;
    }
    return n > 0;
}

// Reads on in the physical line: up to a piece of bytes, or to its end (which is consumed).
void GroupTextSource::ReadPiece() {
    std::string raw = std::move(partial_);
    partial_.clear();
    while (raw.size() < MaxPiece) {
        if (pos_ >= window_.size() && !Fill()) {
            lineOpen_ = false;
            break;
        }
        char c = window_[pos_];
        if (c == '\r' || c == '\n') {
            ++pos_;
            ++consumed_;
            if (c == '\r' && (pos_ < window_.size() || Fill()) && window_[pos_] == '\n') {
                ++pos_;
                ++consumed_;
            }
            lineOpen_ = false;
            break;
        }
        raw.push_back(c);
        ++pos_;
        ++consumed_;
    }
    if (lineRaw_) {
        pending_ += Text::FromBytes(raw);
        return;
    }
    if (lineOpen_) {
        // A UTF-8 character cut at the piece's end waits for the rest of its bytes.
        std::size_t lead = raw.size();
        while (lead > 0 && raw.size() - lead < 3 && (static_cast<unsigned char>(raw[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > 0 && static_cast<unsigned char>(raw[lead - 1]) >= 0xC0) {
            unsigned char first = static_cast<unsigned char>(raw[lead - 1]);
            std::size_t need = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : 2;
            if (lead - 1 + need > raw.size()) {
                partial_ = raw.substr(lead - 1);
                raw.resize(lead - 1);
            }
        }
    }
    pending_ += PlainFileLine(raw);
}

Text GroupTextSource::ReadLine(bool raw) {
    if (pending_.empty() && !lineOpen_) {
        if (AtEnd()) return Text();
        lineOpen_ = true;
        lineRaw_ = raw;
    }
    const std::size_t length = lineRaw_ ? RawLineLength : GroupLineLength;
    while (lineOpen_ && pending_.size() <= length) ReadPiece();
    Text line;
    if (pending_.size() <= length) {
        line = std::move(pending_);
        pending_.clear();
    } else {
        const std::size_t cut = lineRaw_ ? RawLineLength : GroupLineBreak(pending_);
        line = pending_.substr(0, cut);
        pending_.erase(0, cut);
    }
    if (pos_ >= window_.size()) Fill();   // so that AtEnd knows
    return line;
}

std::size_t GroupLineBreak(const Text& line) {
    for (std::size_t col = LastBreakColumn; col >= 2; --col) {
        if (line[col - 1] == ' ') return col;
    }
    return ForcedBreak;
}

Text BreakGroupLine(Text& line) {
    if (line.size() <= GroupLineLength) return Text();
    const std::size_t cut = GroupLineBreak(line);
    Text rest = line.substr(cut);
    line.erase(cut);
    return rest;
}

bool HoldsRecoveredQuirls(std::string_view head) { return head.find(SourceEncryptedTag) != std::string_view::npos; }

// --- Reading quirls -----------------------------------------------------------------

bool LooksLikeGroupTag(const Text& line) { return StartsWith(line, "<<") && line.find(Text(">>")) != std::string::npos; }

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
    // Scrambled lines come whole and are broken once they read as text, as plain lines are.
    auto append = [&](Text line, bool breakLong) {
        for (;;) {
            Text rest = breakLong ? BreakGroupLine(line) : Text();
            held += line.size() + sizeof(Text);
            lines.push_back(std::move(line));
            if (rest.empty()) return;
            line = std::move(rest);
        }
    };
    while (!source.AtEnd()) {
        Text line = source.ReadLine(scrambled);

        Text tagged;
        if (scrambled && ReadScrambledLineTag(line, tagged)) {
            append(Unscrambled(std::move(tagged)), true);
            if (memoryLow && memoryLow(held)) return GroupQuirlEnd::LowMemory;
            continue;
        }

        // The separator is looked for in the line as the file holds it. A scrambled quirl
        // still ends at a plain separator line, which may be UTF-8: a line that holds the
        // separator read as plain text is plain text.
        std::size_t at = separator.empty() ? std::string::npos : line.find(separator);
        bool plainSeparatorLine = false;
        if (scrambled && !separator.empty()) {
            Text plain = PlainFileLine(line.bytes());
            std::size_t plainAt = plain.find(separator);
            if (plainAt != std::string::npos) {
                line = std::move(plain);
                at = plainAt;
                plainSeparatorLine = true;
            }
        }
        bool endsQuirl = at != std::string::npos;
        bool scrambledText = scrambled && !plainSeparatorLine;

        if (options.readSettings && LooksLikeGroupTag(line)) {
            ApplyGroupTag(line, settings, scrambled);
        } else {
            if (scrambledText) line = Unscrambled(std::move(line));
            if (endsQuirl && !options.includeSeparator) {
                line.erase(at, separator.size());
                if (line.empty()) return GroupQuirlEnd::Separator;
            }
            // A line read raw may be longer than a line holds, also when it is the plain
            // separator line of a scrambled quirl.
            append(std::move(line), scrambled);
        }
        if (endsQuirl) return GroupQuirlEnd::Separator;
        if (memoryLow && memoryLow(held)) return GroupQuirlEnd::LowMemory;
    }
    return GroupQuirlEnd::EndOfFile;
}

}  // namespace quirls
