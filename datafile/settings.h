// The settings record (446 bytes, block type 6) and the project table (463 bytes, block
// type 9): loaded when the data file opens, written back when it closes. In between every
// part of the program reads and assigns the fields of `Settings` and `Projects` directly.
// Reserved bytes are kept as read and written back unchanged.
#pragma once

#include <array>
#include <cstdint>

#include "platform/text.h"

namespace quirls {

#ifndef QUIRLS_SCRAMBLE_MASK
#define QUIRLS_SCRAMBLE_MASK 0xFF
#endif
// The one-byte mask combined by exclusive-or with each character of the stored password
// (old form) and of encrypted quirl bodies. A build setting, the same in every program.
// It protects against a casual look only.
inline constexpr std::uint8_t ScrambleMask = static_cast<std::uint8_t>(QUIRLS_SCRAMBLE_MASK);
Text ScrambleText(Text text);  // exclusive-or of every character; its own inverse

inline constexpr int SettingsRecordSize = 446;
inline constexpr int ProjectTableSize = 463;
inline constexpr int ProjectCount = 20;       // entries 1..20 are names; 0 is "no project"
inline constexpr int ProjectNameLength = 20;

// The settings record, 446 bytes (text fields: a length byte and the characters):
//   at  size  field              at  size  field
//    0    4   NextSerial         235   37  Password
//    4   81   GroupFileName      272    1  EncryptDefault
//   85   81   Separator          273   80  TextFileName
//  166    1   IncludeSeparator   353    1  ListFound
//  167    1   CheckReminders     354    1  AlarmOnDue
//  168    1   ExpertMode         355    2  Reserved2
//  169    1   BiosVideo          357    1  OverrideCountry
//  170    1   DialerPort         358    1  DateFormat
//  171    9   ModemInit          359    1  Reserved3
//  180    9   ModemDial          360    1  ToDoSort1
//  189    1   Colors             361    1  NoReminderPrompt
//  190   41   Reserved1          362    1  PrinterPort
//  231    4   QuirlCount         363   41  PrinterSetup
//                                404   41  PrinterReset
//                                445    1  ToDoSort2
struct SettingsRecord {
    std::int32_t NextSerial = 1;
    Text GroupFileName = "./";          // 81-byte field, at most 80
    Text Separator = "~";               // 81, at most 80
    std::uint8_t IncludeSeparator = 0;
    std::uint8_t CheckReminders = 0;
    std::uint8_t ExpertMode = 0;
    std::uint8_t BiosVideo = 0;         // 0 No, 1 Yes, 2 Only under the multitasker
    std::uint8_t DialerPort = 0;        // 0 None, 1 COM1, 2 COM2
    Text ModemInit = "ATZ";             // 9, at most 8
    Text ModemDial = "ATDP";            // 9, at most 8
    std::uint8_t Colors = 0;            // 0 Force Mono, 1 Force Color, 2 Autoselect
    std::array<std::uint8_t, 41> Reserved1{};
    std::int32_t QuirlCount = 0;
    Text Password;                      // 37, at most 36; stored as it is in the file
    std::uint8_t EncryptDefault = 0;
    Text TextFileName;                  // 80, at most 79
    std::uint8_t ListFound = 0;
    std::uint8_t AlarmOnDue = 0;
    std::array<std::uint8_t, 2> Reserved2{};
    std::uint8_t OverrideCountry = 0;
    std::uint8_t DateFormat = 0;        // 0 M/D/YY, 1 D/M/YY, 2 YY/M/D
    std::uint8_t Reserved3 = 0;
    std::uint8_t ToDoSort1 = 0;         // 0 Description, 1 Priority, 2 Due Date, 3 Who
    std::uint8_t NoReminderPrompt = 0;
    std::uint8_t PrinterPort = 0;       // 0 LPT1, 1 LPT2
    Text PrinterSetup;                  // 41, at most 40, raw bytes
    Text PrinterReset;                  // 41, at most 40, raw bytes
    std::uint8_t ToDoSort2 = 0;

    void Encode(std::uint8_t out[SettingsRecordSize]) const;
    static SettingsRecord Decode(const std::uint8_t in[SettingsRecordSize]);
    // The defaults of a new data file (the member initialisers above).
    static SettingsRecord Defaults() { return SettingsRecord{}; }
};

// The project table, 463 bytes: at 0, 21 names of 21 bytes (entry 0 unused); at 441, 21
// active switches; at 462, one reserved byte.
class ProjectTable {
public:
    virtual ~ProjectTable() = default;

    std::uint8_t TableSize = ProjectCount;                       // not stored
    std::array<Text, ProjectCount + 1> ProjectNames;             // 21 fields of 21 bytes
    std::array<std::uint8_t, ProjectCount + 1> ProjectActive{};  // 21 switches
    std::uint8_t Reserved = 0;

    // Defaults: all names empty but entry 1 "General", every entry active.
    void Init();
    // Writes the table as a new block (AllocWriteBlock) and records it in ProjectsPos.
    void Store();
    // Rewrites the table in place at ProjectsPos.
    void Save();
    // Reads the table from ProjectsPos; a table size above 20 is fatal "TableSize".
    void Load();

    void Encode(std::uint8_t out[ProjectTableSize]) const;
    void Decode(const std::uint8_t in[ProjectTableSize]);
};

extern SettingsRecord Settings;
extern ProjectTable Projects;

// Direct video writes are off when BiosVideo is 1, or 2 under the multitasker; else on.
bool DirectVideoFor(std::uint8_t biosVideo, bool multitaskerPresent);
// Applies BiosVideo to the screen layer's DirectVideo (at open and after the setup options
// dialog), with DesqviewPresent as the multitasker test unless a query is installed; an
// installed hook is told the result as well.
using VideoSettingHook = void (*)(bool directVideo);
using MultitaskerQuery = bool (*)();
void SetVideoSettingHook(VideoSettingHook hook);
void SetMultitaskerQuery(MultitaskerQuery query);
void ApplyVideoSetting();
bool DirectVideoSetting();   // what ApplyVideoSetting last decided

}  // namespace quirls
