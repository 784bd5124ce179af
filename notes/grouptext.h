// Group text format: quirls as a plain text file, the form export writes and import reads.
//
// For each quirl: optional tag lines carrying its dates, numbers and switches, its text
// lines as they are, then a line holding the separator string. Files are written as UTF-8
// with LF line ends; they are read with CR LF, LF or a lone CR as line ends, each line
// taken as UTF-8 when it is valid UTF-8 and as CP437 bytes otherwise. The lines of a quirl
// tagged "<<SOURCEENCRYPTED>>" (written by the recovery tool) are raw scrambled bytes and
// are never decoded; a scrambled line that could not stand in the file as it is (one that
// holds a line end, or would read as the separator or as a tag) is written as the tag
// "<<SCRAMBLEDLINE:" with its bytes in hexadecimal instead, so every such quirl reads back
// byte for byte, and files with only raw lines (older recovery files) read as before. Dates are the 14-character short form in the date order in force, so
// a file reads back correctly only under the date order it was written with.
//
// This file knows the format only: the commands that move quirls between the group and a
// file are in groupfile.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "notes/quirl.h"
#include "platform/bytesource.h"
#include "platform/text.h"

namespace quirls {

// The tags, in the order they are written.
inline constexpr const char* CreatedTag = "<<CREATED:";
inline constexpr const char* ModifiedTag = "<<MODIFIED:";
inline constexpr const char* ActivateTag = "<<ACTIVATE:";
inline constexpr const char* DurationTag = "<<DURATION:";
inline constexpr const char* PriorityTag = "<<PRIORITY:";
inline constexpr const char* ProjectTag = "<<PROJECT:";
inline constexpr const char* ProtectTag = "<<PROTECT>>";
inline constexpr const char* UnindexedTag = "<<UNINDEXED>>";
inline constexpr const char* EncryptTag = "<<ENCRYPT>>";
inline constexpr const char* SourceEncryptedTag = "<<SOURCEENCRYPTED>>";
// One scrambled text line in hexadecimal, "<<SCRAMBLEDLINE:9E9D9C>>": only inside a quirl
// tagged "<<SOURCEENCRYPTED>>". A reader that does not know it drops it as an unknown tag.
inline constexpr const char* ScrambledLineTag = "<<SCRAMBLEDLINE:";

// Lines longer than this are broken on import. The editor's lines hold up to 79 characters
// (a line wraps when it reaches the width of 80), so every line a quirl can hold comes back
// whole from an export.
inline constexpr std::size_t GroupLineLength = 79;
// A raw line comes whole up to this many bytes (more than any line of the recovery tool,
// 255 characters in hexadecimal with the tag), so it is broken only once it reads as text.
inline constexpr std::size_t RawLineLength = 1024;

// --- Writing ----------------------------------------------------------------------

// The tag lines of `settings` in file form (UTF-8, each ended by LF); the recovery tool's
// tag is never among them.
std::string GroupTagLines(const QuirlSettings& settings);
// One quirl in file form: its tag lines when `withSettings`, its text lines, the separator.
void AppendGroupQuirl(std::string& out, const QuirlSettings& settings,
                      std::span<const Text> lines, bool withSettings, const Text& separator);

// The recovery tool's form of a quirl: the tag lines in its order ("<<ENCRYPT>>" followed
// by "<<SOURCEENCRYPTED>>", then "<<UNINDEXED>>"), the lines as the body block holds them
// (still scrambled when the quirl is encrypted), the separator. Each scrambled line goes
// out as its raw bytes unless a reader using `separator` would not take it back as it is.
std::string RecoveredTagLines(const QuirlSettings& settings);
void AppendRecoveredQuirl(std::string& out, const QuirlSettings& settings,
                          std::span<const Text> storedLines, const Text& separator);
// Whether a raw scrambled line must go out as "<<SCRAMBLEDLINE:" to be read back whole.
bool ScrambledLineNeedsTag(const Text& raw, const Text& separator);

// --- Reading ----------------------------------------------------------------------

// Where the lines of a group file come from.
class GroupLineSource {
public:
    virtual ~GroupLineSource() = default;
    virtual bool AtEnd() const = 0;
    // The next line, at most GroupLineLength characters, decoded to CP437; with `raw` the
    // bytes as the file holds them, up to RawLineLength (the scrambled lines of the recovery
    // tool, which the reader breaks once they are unscrambled).
    virtual Text ReadLine(bool raw) = 0;
    // Called with the bytes consumed after every ReadCheckBytes read from the file; when it
    // answers false the source ends there (a long import stopped by the user).
    using ReadCheck = std::function<bool(std::int64_t consumed)>;
    static constexpr std::size_t ReadCheckBytes = 64 * 1024;
    virtual void SetReadCheck(ReadCheck check) = 0;
};

// A plain text file, read as a stream: the memory it takes does not grow with the file, nor
// with a line. A byte-order mark at the start is dropped. A physical line ends at CR LF, LF
// or a lone CR; a tab becomes a blank; other control bytes are dropped, except in raw lines,
// which keep every byte but the line ends. A line longer than GroupLineLength is broken
// (BreakGroupLine), the rest following as the next lines; a raw line longer than
// RawLineLength is cut there.
class GroupTextSource : public GroupLineSource {
public:
    explicit GroupTextSource(std::unique_ptr<ByteSource> source);   // from its first byte
    explicit GroupTextSource(std::string bytes);
    bool AtEnd() const override;
    Text ReadLine(bool raw) override;
    void SetReadCheck(ReadCheck check) override { check_ = std::move(check); }
    bool Stopped() const { return stopped_; }

private:
    bool Fill();
    void ReadPiece();

    std::unique_ptr<ByteSource> source_;
    std::string window_;       // bytes read, not yet consumed from pos_
    std::size_t pos_ = 0;
    bool sourceDone_ = false;
    bool stopped_ = false;
    std::int64_t consumed_ = 0;
    std::size_t sinceCheck_ = 0;
    ReadCheck check_;
    Text pending_;             // the decoded rest of the physical line, not yet handed out
    std::string partial_;      // the bytes of a UTF-8 character cut at a piece's end
    bool lineOpen_ = false;    // the physical line goes on in the file
    bool lineRaw_ = false;
};

// Where a line longer than GroupLineLength is broken: after its last blank at or before
// column 78 (not column 1), otherwise after column 70.
std::size_t GroupLineBreak(const Text& line);
// Breaks such a line there and returns the rest; a line that fits gives "".
Text BreakGroupLine(Text& line);

// A file head holding the recovery tool's tag is a group text file, whatever bytes its
// scrambled lines hold (they are not UTF-8 and may look like a word processor's codes).
bool HoldsRecoveredQuirls(std::string_view head);

struct GroupReadOptions {
    Text separator;             // not empty
    bool includeSeparator = false;
    bool readSettings = true;
};

enum class GroupQuirlEnd {
    Separator,   // a line held the separator
    EndOfFile,
    LowMemory,   // the quirl was cut short; reading goes on with the next one
};

// Below this much free memory (with the lines read so far counted) a quirl is cut short.
inline constexpr std::size_t ImportMemoryReserve = 10240;

// Answers whether memory is low with `heldBytes` more in use than the budget shows.
using MemoryLowCheck = std::function<bool(std::size_t heldBytes)>;

// Reads one quirl: tag lines (when `readSettings`) set fields of `settings`, which hold the
// new quirl's defaults on entry; every other line is appended to `lines`. A line holding the
// separator ends the quirl; unless `includeSeparator`, the separator's characters are taken
// out of it, and a line left empty by that is dropped.
GroupQuirlEnd ReadGroupQuirl(GroupLineSource& source, const GroupReadOptions& options,
                             QuirlSettings& settings, std::vector<Text>& lines,
                             const MemoryLowCheck& memoryLow = {});

// A line the import takes for a tag line when it reads settings: it begins with "<<" and
// holds ">>".
bool LooksLikeGroupTag(const Text& line);

// Applies one tag line to `settings`; false when the line matches no tag (it is dropped all
// the same). `sourceScrambled` is set by "<<SOURCEENCRYPTED>>".
bool ApplyGroupTag(const Text& line, QuirlSettings& settings, bool& sourceScrambled);

}  // namespace quirls
