// Quirl storage: the quirl record, its settings block and its body block.
//
// A stored quirl is a 26-byte record (type 1) in the quirl list, which runs from
// FirstQuirl through NextQuirl, newest first; the record links a body (type 2), a word list
// (type 3, 0 when unindexed), a 19-byte settings block (type 7) and a reserved fourth link.
// HasReminder and Project in the record are copies of the settings, so searches can test a
// quirl from its record alone. Every block reachable from a record has exactly one owner:
// a link that changes frees its old block, and deleting a quirl frees all four.
//
// The current quirl is the main editor's buffer together with CurrentQuirlSettings.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "datafile/bytes.h"
#include "platform/text.h"

namespace quirls {

class EditorLink;

// A DOS packed date-time (high word the date, low word the time); 0 means not set.
using PackedDateTime = std::uint32_t;


// The quirl record, 26 bytes (little-endian):
//   at  size  field
//    0   4    NextQuirl          the next older quirl's record, 0 at the list's end
//    4   4    BodyPos            body block (type 2)
//    8   4    IndexPos           word list block (type 3), 0 for an unindexed quirl
//   12   4    QuirlSettingsPos   settings block (type 7)
//   16   4    ReservedPos        written as 0
//   20   4    Serial
//   24   1    HasReminder        copy of the settings' Activate != 0
//   25   1    Project            copy of the settings' Project
struct QuirlRecord {
    static constexpr std::size_t Size = 26;
    static constexpr RecordField NextQuirlField = FirstField(4), BodyPosField = After(NextQuirlField, 4),
                                 IndexPosField = After(BodyPosField, 4), QuirlSettingsPosField = After(IndexPosField, 4),
                                 ReservedPosField = After(QuirlSettingsPosField, 4), SerialField = After(ReservedPosField, 4),
                                 HasReminderField = After(SerialField, 1), ProjectField = After(HasReminderField, 1);
    static_assert(ProjectField.End() == Size);

    std::int32_t NextQuirl = 0;
    std::int32_t BodyPos = 0;
    std::int32_t IndexPos = 0;
    std::int32_t QuirlSettingsPos = 0;
    std::int32_t ReservedPos = 0;   // written as 0; freed like the other links when it changes
    std::int32_t Serial = 0;
    std::uint8_t HasReminder = 0;
    std::uint8_t Project = 0;

    std::array<std::uint8_t, Size> Encode() const;
    // `bytes` shorter than Size reads its missing fields as 0.
    static QuirlRecord Decode(std::span<const std::uint8_t> bytes);
};

// Flag bits of QuirlSettings::Flags.
inline constexpr std::uint8_t ProtectedFlag = 0x01;
inline constexpr std::uint8_t EncryptedFlag = 0x02;

// The 19 stored bytes of a quirl's settings, plus the in-memory dirty switch and the
// position of the block they were last read from or written to (0: never stored).
// The quirl settings block, 19 bytes: at 0 Created (4), 4 Modified (4), 8 Activate (4),
// 12 Duration (2), 14 Priority, 15 Flags, 16 Unindexed, 17 Reserved, 18 Project (1 each).
struct QuirlSettings {
    static constexpr std::size_t Size = 19;
    static constexpr RecordField CreatedField = FirstField(4), ModifiedField = After(CreatedField, 4),
                                 ActivateField = After(ModifiedField, 4), DurationField = After(ActivateField, 2),
                                 PriorityField = After(DurationField, 1), FlagsField = After(PriorityField, 1),
                                 UnindexedField = After(FlagsField, 1), ReservedField = After(UnindexedField, 1),
                                 ProjectField = After(ReservedField, 1);
    static_assert(ProjectField.End() == Size);

    PackedDateTime Created = 0;
    PackedDateTime Modified = 0;   // 0: never modified
    PackedDateTime Activate = 0;   // the reminder; 0: none
    std::uint16_t Duration = 0;
    std::uint8_t Priority = 0;
    std::uint8_t Flags = 0;
    std::uint8_t Unindexed = 0;
    std::uint8_t Reserved = 0;
    std::uint8_t Project = 0;

    bool dirty = false;
    std::int32_t position = 0;

    bool IsProtected() const { return (Flags & ProtectedFlag) != 0; }
    bool IsEncrypted() const { return (Flags & EncryptedFlag) != 0; }

    // Defaults for a new quirl: created now, encrypted when Settings.EncryptDefault is on.
    void Init();
    // Writes the settings to a fresh block when dirty (the caller frees the old one);
    // returns the block's position.
    std::int32_t Store();
    void Load(std::int32_t blockPosition);
    // Marks the quirl modified now.
    void Touch();

    std::array<std::uint8_t, Size> Encode() const;
    // Sets the 19 stored fields only; `bytes` shorter than Size reads the rest as 0.
    void DecodeFields(std::span<const std::uint8_t> bytes);
};

// The settings of the quirl shown in the main editor.
extern QuirlSettings CurrentQuirlSettings;

// --- Body -------------------------------------------------------------------------

// Each line is a length byte (0-255) and its characters, scrambled with ScrambleMask when
// `encrypted`; the length bytes are never scrambled. Lines longer than 255 are cut.
std::vector<std::uint8_t> EncodeBody(std::span<const Text> lines, bool encrypted);
// The reverse; a last line whose length byte runs past the data keeps what is there.
std::vector<Text> DecodeBody(std::span<const std::uint8_t> bytes, bool encrypted);

// Stores the editor's text as a new body block unless it is unchanged since it was loaded
// or saved; returns the body position (the editor remembers it). The caller frees the old one.
std::int32_t SaveBody(EditorLink& editor);
// Replaces the editor's text by the body at `position`; false (and an empty text) when
// memory runs short. The text is left marked unchanged.
bool LoadBody(std::int32_t position, EditorLink& editor);

// --- Quirls ---------------------------------------------------------------------

// Loads the quirl whose record is at `position` into the main editor and the current quirl
// settings; the view becomes read-only for a protected quirl. False when memory ran short
// (the editor is then empty). `serial` receives the record's Serial.
bool LoadQuirl(std::int32_t position, std::int32_t& serial);
// Stores the current quirl as a new quirl at the head of the list; returns its position.
// The header names it at the next FlushDataFile. Fatal "File corrupted: SERIAL" or "COUNT"
// (nothing written) when NextSerial or QuirlCount stands at the largest number it holds.
std::int32_t SaveNewQuirl();
// Stores the current quirl over the one at `position`; frees exactly the links that changed.
void UpdateQuirl(std::int32_t position);
// The same, each inside ChangeDataFile: when the disk has no room the data file is as it
// was, the editor and CurrentQuirlSettings too (their text and changes kept), and 0 / false
// is returned.
std::int32_t TrySaveNewQuirl();
bool TryUpdateQuirl(std::int32_t position);
// Unlinks the quirl at `position` and frees its blocks (with the next FlushDataFile).
void DeleteQuirl(std::int32_t position);
// NextSerial is raised above the newest quirl's serial (the first record of the list) when
// it is not above it already, as after a stop before the counters reached the file.
void RaiseNextSerial();
// The record before `position` in the list; 0 when it is the first.
std::int32_t FindPredecessor(std::int32_t position);

// Reads the quirl record at `position` (a type 1 block).
QuirlRecord ReadQuirlRecord(std::int32_t position);
// More steps than this along the quirl list mean it loops ("File corrupted: QLOOP").
std::int32_t QuirlListStepLimit();

// Commits a long run of changes (an import, a delete all) now and then: after a number of
// quirls (DefaultQuirlsPerCommit) or half a second, whichever comes first. A stop then loses
// at most the last moment's work, and the syncs of one commit are shared by many changes.
inline constexpr int DefaultQuirlsPerCommit = 1024;
inline constexpr std::int64_t CommitIntervalMs = 500;
class CommitPacer {
public:
    CommitPacer();
    // One more quirl saved or deleted; commits when it is time.
    void Changed();

private:
    int changed_ = 0;
    std::int64_t since_ = 0;
};
// Tests: commit after every `quirls` changes, the clock not looked at; 0 puts the default back.
void SetQuirlsPerCommit(int quirls);

// Below this many free bytes on the data file's drive a save warns "Disk space low!".
inline constexpr std::uint64_t LowDiskSpace = 10240;

}  // namespace quirls
