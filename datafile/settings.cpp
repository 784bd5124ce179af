// The settings record and the project table: their byte layouts, defaults, and the
// project table's Store/Save/Load over the block file.
#include "datafile/settings.h"

#include <cstring>

#include "datafile/blockfile.h"
#include "datafile/bytes.h"
#include "platform/report.h"
#include "platform/screen.h"

namespace quirls {

// The one in-memory settings record. ApplyVideoSetting reads BiosVideo from it, and
// StorePasswordInFile encodes it whole to cut out the password bytes.
SettingsRecord Settings;
ProjectTable Projects;

namespace {

// Both pointers may stay null: without a hook nobody is told of a change, and without a query
// DesqviewPresent answers instead.
VideoSettingHook videoHook = nullptr;
MultitaskerQuery multitaskerQuery = nullptr;
// Holds the last result of ApplyVideoSetting; until that has run, DirectVideoSetting answers true.
bool directVideoSetting = true;

}  // namespace

// Exclusive-or with a fixed mask undoes itself, so the same call scrambles and unscrambles.
// PasswordMatches relies on this to get the clear text back from an old-form password. The length
// never changes, and the caller's text is untouched because the parameter is a copy.
Text ScrambleText(Text text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        text.at(i) = static_cast<char>(static_cast<std::uint8_t>(text.at(i)) ^ ScrambleMask);
    return text;
}

namespace {

// The settings record's layout (the table in settings.h).
constexpr RecordField NextSerialField = FirstField(4), GroupFileNameField = After(NextSerialField, 81),
                      SeparatorField = After(GroupFileNameField, 81), IncludeSeparatorField = After(SeparatorField, 1),
                      CheckRemindersField = After(IncludeSeparatorField, 1), ExpertModeField = After(CheckRemindersField, 1),
                      BiosVideoField = After(ExpertModeField, 1), DialerPortField = After(BiosVideoField, 1),
                      ModemInitField = After(DialerPortField, 9), ModemDialField = After(ModemInitField, 9),
                      ColorsField = After(ModemDialField, 1), Reserved1Field = After(ColorsField, 41),
                      QuirlCountField = After(Reserved1Field, 4), PasswordField = After(QuirlCountField, 37),
                      EncryptDefaultField = After(PasswordField, 1), TextFileNameField = After(EncryptDefaultField, 80),
                      ListFoundField = After(TextFileNameField, 1), AlarmOnDueField = After(ListFoundField, 1),
                      Reserved2Field = After(AlarmOnDueField, 2), OverrideCountryField = After(Reserved2Field, 1),
                      DateFormatField = After(OverrideCountryField, 1), Reserved3Field = After(DateFormatField, 1),
                      ToDoSort1Field = After(Reserved3Field, 1), NoReminderPromptField = After(ToDoSort1Field, 1),
                      PrinterPortField = After(NoReminderPromptField, 1), PrinterSetupField = After(PrinterPortField, 41),
                      PrinterResetField = After(PrinterSetupField, 41), ToDoSort2Field = After(PrinterResetField, 1);
// Fields follow one another without gaps, so a changed width moves every later field; this catches
// a change in the total.
static_assert(ToDoSort2Field.End() == SettingsRecordSize);
// The total alone would miss two errors that cancel out, such as one field a byte wider and a
// later one a byte narrower, so three offsets in between are pinned too. QuirlCount at 231 plus
// its 4 bytes puts Password at 235, the offset StorePasswordInFile has as a literal.
static_assert(QuirlCountField.at == 231 && TextFileNameField.at == 273 && PrinterSetupField.at == 363);
// The reserved bytes are copied with memcpy by the field's size, so member and field must agree or
// the copy would run past the member.
static_assert(sizeof(SettingsRecord::Reserved1) == Reserved1Field.size &&
              sizeof(SettingsRecord::Reserved2) == Reserved2Field.size);

// The project table's: 21 names of 21 bytes, 21 switches, one reserved byte.
constexpr RecordField ProjectNamesField = FirstField(21 * (ProjectCount + 1)),
                      ProjectActiveField = After(ProjectNamesField, ProjectCount + 1),
                      ProjectReservedField = After(ProjectActiveField, 1);
// The step from one name to the next: a length byte plus the characters. With 21-byte names, name
// 2 starts at offset 42.
constexpr std::size_t ProjectNameField = ProjectNameLength + 1;
static_assert(ProjectReservedField.End() == ProjectTableSize);

// Text longer than the field's width less one is cut without notice: ten characters for the 9-byte
// ModemInit field are stored as length 8 and the first eight.
void PutText(std::uint8_t* out, RecordField field, const Text& text) { PutTextField(out + field.at, field.size, text); }
Text GetText(const std::uint8_t* in, RecordField field) { return GetTextField(in + field.at, field.size); }

}  // namespace

// Must stay in step with Decode, field for field. Reserved bytes are written back as they were
// read, so loading and saving a record keeps them. Password goes out in whatever stored form it
// has; nothing is hashed here.
void SettingsRecord::Encode(std::uint8_t out[SettingsRecordSize]) const {
    // A field added to the layout but forgotten below would then be stored as zeros, not as stack
    // contents.
    std::memset(out, 0, SettingsRecordSize);
    PutI32(out + NextSerialField.at, NextSerial);
    PutText(out, GroupFileNameField, GroupFileName);
    PutText(out, SeparatorField, Separator);
    out[IncludeSeparatorField.at] = IncludeSeparator;
    out[CheckRemindersField.at] = CheckReminders;
    out[ExpertModeField.at] = ExpertMode;
    out[BiosVideoField.at] = BiosVideo;
    out[DialerPortField.at] = DialerPort;
    PutText(out, ModemInitField, ModemInit);
    PutText(out, ModemDialField, ModemDial);
    out[ColorsField.at] = Colors;
    std::memcpy(out + Reserved1Field.at, Reserved1.data(), Reserved1Field.size);
    PutI32(out + QuirlCountField.at, QuirlCount);
    PutText(out, PasswordField, Password);
    out[EncryptDefaultField.at] = EncryptDefault;
    PutText(out, TextFileNameField, TextFileName);
    out[ListFoundField.at] = ListFound;
    out[AlarmOnDueField.at] = AlarmOnDue;
    std::memcpy(out + Reserved2Field.at, Reserved2.data(), Reserved2Field.size);
    out[OverrideCountryField.at] = OverrideCountry;
    out[DateFormatField.at] = DateFormat;
    out[Reserved3Field.at] = Reserved3;
    out[ToDoSort1Field.at] = ToDoSort1;
    out[NoReminderPromptField.at] = NoReminderPrompt;
    out[PrinterPortField.at] = PrinterPort;
    PutText(out, PrinterSetupField, PrinterSetup);
    PutText(out, PrinterResetField, PrinterReset);
    out[ToDoSort2Field.at] = ToDoSort2;
}

// Byte fields are taken as they stand, with no range check, so users of a setting must cope with
// any value from 0 to 255. Text lengths are clipped to their fields.
SettingsRecord SettingsRecord::Decode(const std::uint8_t in[SettingsRecordSize]) {
    SettingsRecord s;
    s.NextSerial = GetI32(in + NextSerialField.at);
    s.GroupFileName = GetText(in, GroupFileNameField);
    s.Separator = GetText(in, SeparatorField);
    s.IncludeSeparator = in[IncludeSeparatorField.at];
    s.CheckReminders = in[CheckRemindersField.at];
    s.ExpertMode = in[ExpertModeField.at];
    s.BiosVideo = in[BiosVideoField.at];
    s.DialerPort = in[DialerPortField.at];
    s.ModemInit = GetText(in, ModemInitField);
    s.ModemDial = GetText(in, ModemDialField);
    s.Colors = in[ColorsField.at];
    std::memcpy(s.Reserved1.data(), in + Reserved1Field.at, Reserved1Field.size);
    s.QuirlCount = GetI32(in + QuirlCountField.at);
    s.Password = GetText(in, PasswordField);
    s.EncryptDefault = in[EncryptDefaultField.at];
    s.TextFileName = GetText(in, TextFileNameField);
    s.ListFound = in[ListFoundField.at];
    s.AlarmOnDue = in[AlarmOnDueField.at];
    std::memcpy(s.Reserved2.data(), in + Reserved2Field.at, Reserved2Field.size);
    s.OverrideCountry = in[OverrideCountryField.at];
    s.DateFormat = in[DateFormatField.at];
    s.Reserved3 = in[Reserved3Field.at];
    s.ToDoSort1 = in[ToDoSort1Field.at];
    s.NoReminderPrompt = in[NoReminderPromptField.at];
    s.PrinterPort = in[PrinterPortField.at];
    s.PrinterSetup = GetText(in, PrinterSetupField);
    s.PrinterReset = GetText(in, PrinterResetField);
    s.ToDoSort2 = in[ToDoSort2Field.at];
    return s;
}

// Sets the defaults that Load falls back on, so it has to run before Load. Every switch is set to
// 1, even for projects whose name is empty.
void ProjectTable::Init() {
    TableSize = ProjectCount;
    for (auto& name : ProjectNames) name.clear();
    ProjectNames[1] = "General";
    ProjectActive.fill(1);
    Reserved = 0;
}

void ProjectTable::Encode(std::uint8_t out[ProjectTableSize]) const {
    std::memset(out, 0, ProjectTableSize);
    for (int i = 0; i <= ProjectCount; ++i)
        PutTextField(out + ProjectNamesField.at + i * ProjectNameField, ProjectNameField, ProjectNames[i]);
    // Copies one switch byte per project, index 0 included, so ProjectActive must hold
    // ProjectCount + 1 bytes.
    std::memcpy(out + ProjectActiveField.at, ProjectActive.data(), ProjectActiveField.size);
    out[ProjectReservedField.at] = Reserved;
}

// TableSize is not among the stored bytes, so it keeps the value it had before the call.
void ProjectTable::Decode(const std::uint8_t in[ProjectTableSize]) {
    for (int i = 0; i <= ProjectCount; ++i)
        ProjectNames[i] = GetTextField(in + ProjectNamesField.at + i * ProjectNameField, ProjectNameField);
    std::memcpy(ProjectActive.data(), in + ProjectActiveField.at, ProjectActiveField.size);
    Reserved = in[ProjectReservedField.at];
}

// Writes the table through AllocWriteBlock and then the header, since the header holds ProjectsPos
// and the file must record where the table lies.
void ProjectTable::Store() {
    std::uint8_t bytes[ProjectTableSize];
    Encode(bytes);
    AllocWriteBlock(bytes, Data.Header.ProjectsPos, ProjectTableSize, BlockTypeProjects);
    WriteHeaderBlock();
}

// Overwrites the table at its present position, so ProjectsPos must already name its block; the
// position stays the same and the header needs no writing.
void ProjectTable::Save() {
    std::uint8_t bytes[ProjectTableSize];
    Encode(bytes);
    WriteBlockAt(bytes, Data.Header.ProjectsPos, ProjectTableSize, BlockTypeProjects);
}

void ProjectTable::Load() {
    // A shorter table from an older file reads with the rest as the defaults left it.
    std::uint8_t bytes[ProjectTableSize];
    // Fills the buffer with the table's present contents first, so bytes the read leaves alone
    // decode back to the same values.
    Encode(bytes);
    ReadBlock(Data.Header.ProjectsPos, bytes, sizeof bytes);
    Decode(bytes);
    if (TableSize > ProjectCount) ReportFatal("TableSize");
}

// Value 1 rules out direct video, 2 rules it out only under a multitasker, and any other value
// allows it: (2, true) gives false, while (2, false) and (0, true) give true.
bool DirectVideoFor(std::uint8_t biosVideo, bool multitaskerPresent) {
    if (biosVideo == 1) return false;
    if (biosVideo == 2 && multitaskerPresent) return false;
    return true;
}

void SetVideoSettingHook(VideoSettingHook hook) { videoHook = hook; }
void SetMultitaskerQuery(MultitaskerQuery query) { multitaskerQuery = query; }

// Has to be called again after Settings.BiosVideo changes, as nothing here watches the setting.
void ApplyVideoSetting() {
    directVideoSetting = DirectVideoFor(Settings.BiosVideo, multitaskerQuery ? multitaskerQuery() : DesqviewPresent);
    DirectVideo = directVideoSetting;
    // Called last, so a hook that reads DirectVideo or DirectVideoSetting sees the new value. It
    // runs on every call, even when the value is unchanged.
    if (videoHook) videoHook(directVideoSetting);
}

bool DirectVideoSetting() { return directVideoSetting; }

}  // namespace quirls
