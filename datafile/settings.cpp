// The settings record and the project table: their byte layouts, defaults, and the
// project table's Store/Save/Load over the block file.
#include "datafile/settings.h"

#include <cstring>

#include "datafile/blockfile.h"
#include "datafile/bytes.h"
#include "platform/report.h"
#include "platform/screen.h"

namespace quirls {

SettingsRecord Settings;
ProjectTable Projects;

namespace {

VideoSettingHook videoHook = nullptr;
MultitaskerQuery multitaskerQuery = nullptr;
bool directVideoSetting = true;

}  // namespace

Text ScrambleText(Text text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        text.at(i) = static_cast<char>(static_cast<std::uint8_t>(text.at(i)) ^ ScrambleMask);
    return text;
}

void SettingsRecord::Encode(std::uint8_t out[SettingsRecordSize]) const {
    std::memset(out, 0, SettingsRecordSize);
    PutI32(out + 0, NextSerial);
    PutTextField(out + 4, 81, GroupFileName);
    PutTextField(out + 85, 81, Separator);
    out[166] = IncludeSeparator;
    out[167] = CheckReminders;
    out[168] = ExpertMode;
    out[169] = BiosVideo;
    out[170] = DialerPort;
    PutTextField(out + 171, 9, ModemInit);
    PutTextField(out + 180, 9, ModemDial);
    out[189] = Colors;
    std::memcpy(out + 190, Reserved1.data(), Reserved1.size());
    PutI32(out + 231, QuirlCount);
    PutTextField(out + 235, 37, Password);
    out[272] = EncryptDefault;
    PutTextField(out + 273, 80, TextFileName);
    out[353] = ListFound;
    out[354] = AlarmOnDue;
    std::memcpy(out + 355, Reserved2.data(), Reserved2.size());
    out[357] = OverrideCountry;
    out[358] = DateFormat;
    out[359] = Reserved3;
    out[360] = ToDoSort1;
    out[361] = NoReminderPrompt;
    out[362] = PrinterPort;
    PutTextField(out + 363, 41, PrinterSetup);
    PutTextField(out + 404, 41, PrinterReset);
    out[445] = ToDoSort2;
}

SettingsRecord SettingsRecord::Decode(const std::uint8_t in[SettingsRecordSize]) {
    SettingsRecord s;
    s.NextSerial = GetI32(in + 0);
    s.GroupFileName = GetTextField(in + 4, 81);
    s.Separator = GetTextField(in + 85, 81);
    s.IncludeSeparator = in[166];
    s.CheckReminders = in[167];
    s.ExpertMode = in[168];
    s.BiosVideo = in[169];
    s.DialerPort = in[170];
    s.ModemInit = GetTextField(in + 171, 9);
    s.ModemDial = GetTextField(in + 180, 9);
    s.Colors = in[189];
    std::memcpy(s.Reserved1.data(), in + 190, s.Reserved1.size());
    s.QuirlCount = GetI32(in + 231);
    s.Password = GetTextField(in + 235, 37);
    s.EncryptDefault = in[272];
    s.TextFileName = GetTextField(in + 273, 80);
    s.ListFound = in[353];
    s.AlarmOnDue = in[354];
    std::memcpy(s.Reserved2.data(), in + 355, s.Reserved2.size());
    s.OverrideCountry = in[357];
    s.DateFormat = in[358];
    s.Reserved3 = in[359];
    s.ToDoSort1 = in[360];
    s.NoReminderPrompt = in[361];
    s.PrinterPort = in[362];
    s.PrinterSetup = GetTextField(in + 363, 41);
    s.PrinterReset = GetTextField(in + 404, 41);
    s.ToDoSort2 = in[445];
    return s;
}

void ProjectTable::Init() {
    TableSize = ProjectCount;
    for (auto& name : ProjectNames) name.clear();
    ProjectNames[1] = "General";
    ProjectActive.fill(1);
    Reserved = 0;
}

void ProjectTable::Encode(std::uint8_t out[ProjectTableSize]) const {
    std::memset(out, 0, ProjectTableSize);
    for (int i = 0; i <= ProjectCount; ++i) PutTextField(out + i * 21, 21, ProjectNames[i]);
    std::memcpy(out + 441, ProjectActive.data(), ProjectActive.size());
    out[462] = Reserved;
}

void ProjectTable::Decode(const std::uint8_t in[ProjectTableSize]) {
    for (int i = 0; i <= ProjectCount; ++i) ProjectNames[i] = GetTextField(in + i * 21, 21);
    std::memcpy(ProjectActive.data(), in + 441, ProjectActive.size());
    Reserved = in[462];
}

void ProjectTable::Store() {
    std::uint8_t bytes[ProjectTableSize];
    Encode(bytes);
    AllocWriteBlock(bytes, Data.Header.ProjectsPos, ProjectTableSize, BlockTypeProjects);
    WriteHeaderBlock();
}

void ProjectTable::Save() {
    std::uint8_t bytes[ProjectTableSize];
    Encode(bytes);
    WriteBlockAt(bytes, Data.Header.ProjectsPos, ProjectTableSize, BlockTypeProjects);
}

void ProjectTable::Load() {
    // A shorter table from an older file reads with the rest as the defaults left it.
    std::uint8_t bytes[ProjectTableSize];
    Encode(bytes);
    ReadBlock(Data.Header.ProjectsPos, bytes, sizeof bytes);
    Decode(bytes);
    if (TableSize > ProjectCount) ReportFatal("TableSize");
}

bool DirectVideoFor(std::uint8_t biosVideo, bool multitaskerPresent) {
    if (biosVideo == 1) return false;
    if (biosVideo == 2 && multitaskerPresent) return false;
    return true;
}

void SetVideoSettingHook(VideoSettingHook hook) { videoHook = hook; }
void SetMultitaskerQuery(MultitaskerQuery query) { multitaskerQuery = query; }

void ApplyVideoSetting() {
    directVideoSetting = DirectVideoFor(Settings.BiosVideo, multitaskerQuery ? multitaskerQuery() : DesqviewPresent);
    DirectVideo = directVideoSetting;
    if (videoHook) videoHook(directVideoSetting);
}

bool DirectVideoSetting() { return directVideoSetting; }

}  // namespace quirls
