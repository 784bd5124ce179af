// Quirl dialogs: settings, reminder date and the group override.
//
// All three edit CurrentQuirlSettings in place and leave it dirty when they changed it, so
// the group saves the quirl before it shows another one. A change of the encrypt switch
// also marks the text changed: the body must be rewritten in its new form at that save.
#include "notes/quirldialogs.h"

#include <cstdint>
#include <memory>

#include "notes/alarmqueue.h"
#include "notes/editorlink.h"
#include "notes/group.h"
#include "notes/projects.h"
#include "notes/quirl.h"
#include "platform/report.h"
#include "tui/datetime.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/helpfile.h"
#include "tui/palette.h"

namespace quirls {

namespace {

// The cast is needed because | and & work on int. Only the given bit moves: Flags 0x03 with
// EncryptedFlag (0x02) off gives 0x03 & ~0x02 = 0x01, so the protect bit stays. Nothing is marked
// modified here; callers follow up with Touch().
void SetFlag(QuirlSettings& s, std::uint8_t flag, bool on) {
    s.Flags = static_cast<std::uint8_t>(on ? (s.Flags | flag) : (s.Flags & ~flag));
}

// The choices of the override: 0 leave alone, 1 set to on, 2 set to off.
void ApplySwitch(std::uint8_t choice, std::uint8_t& value) {
    if (choice == 1) value = 1;
    else if (choice == 2) value = 0;
}

// A stamp of 0 means not set, so it shows as blank instead of being formatted as a date.
Text DateOrEmpty(PackedDateTime stamp) { return stamp == 0 ? Text() : FormatDateTime(stamp); }

}  // namespace

void EditQuirlSettings() {
    QuirlSettings& s = CurrentQuirlSettings;
    // Protect and encrypt are single bits of Flags, while a check box edits a whole byte, so both
    // are unpacked here and packed again only after OK. Unindexed and Project have bytes of their
    // own and are handed to their fields directly.
    std::uint8_t protect = s.IsProtected() ? 1 : 0;
    std::uint8_t encrypt = s.IsEncrypted() ? 1 : 0;
    std::uint8_t choice = 0;
    {
        Dialog dialog(70, 15);
        dialog.WriteAt(2, 3, Text("Created: ") + DateOrEmpty(s.Created));
        dialog.WriteAt(35, 3, Text("Last modified: ") + DateOrEmpty(s.Modified));
        dialog.WriteAt(2, 5, Text("Activate at: ") + (s.Activate == 0 ? Text("Never") : FormatDateTime(s.Activate)));
        dialog.Add(std::make_unique<CheckBox>(2, 6, protect, "Protect", "QrE1"_help));
        dialog.Add(std::make_unique<CheckBox>(2, 7, s.Unindexed, "Unindexed", "QrE2"_help));
        dialog.Add(std::make_unique<CheckBox>(2, 8, encrypt, "Encrypt", "QrE3"_help));
        dialog.WriteAt(2, 9, "Project: ");
        dialog.Add(std::make_unique<ProjectField>(11, 9, s.Project, 16, "QrE4"_help));
        dialog.AddOkCancel(choice);
        if (!dialog.RunToAnswer()) return;
    }
    // This has to be worked out before SetFlag below overwrites the old bit; afterwards the two
    // sides would always be equal.
    bool encryptChanged = (encrypt != 0) != s.IsEncrypted();
    SetFlag(s, ProtectedFlag, protect != 0);
    SetFlag(s, EncryptedFlag, encrypt != 0);
    EditorLink& editor = TheEditorLink();
    // SaveBody keeps the old block for text that is unchanged, and its bytes would then no longer
    // match the new flag.
    if (encryptChanged) editor.SetChanged(true);
    editor.SetReadOnly(s.IsProtected());
    s.Touch();
}

void EditReminderDate() {
    QuirlSettings& s = CurrentQuirlSettings;
    // The old time must be withdrawn before the dialog runs, since the date field edits Activate
    // itself and the old value is gone afterwards.
    if (s.Activate != 0) RemoveAlarmTime(static_cast<std::int32_t>(s.Activate));
    {
        Dialog dialog(53, 13);
        dialog.WriteAt(2, 1, "Set reminder date for quirl");
        dialog.WriteAt(2, 3, "Date and time on or after which you wish to be");
        dialog.WriteAt(2, 4, "reminded of this quirl:");
        dialog.Add(std::make_unique<DateField>(2, 6, s.Activate, PaletteAttr(PaletteListWindow), "QrER1"_help));
        dialog.WriteAt(19, 6, DateTimeHint() + " (short forms ok)");
        dialog.WriteAt(2, 7, "Press F10 for Calendar");
        dialog.WriteAt(2, 8, "Blank for no reminder");
        std::uint8_t button = 0;
        dialog.Add(std::make_unique<ButtonBar>(53 / 2 - 3, 9, button, 1, Text(" OK"), 4, "DiagOK"_help));
        dialog.DrawAll();
        // The answer is not looked at: what follows goes by the value Activate holds now. If the
        // date was left as it was, the time withdrawn above is simply added again.
        dialog.RunToAnswer();
    }
    s.Touch();
    if (s.Activate != 0) AddAlarmTime(static_cast<std::int32_t>(s.Activate));
}

void OverrideGroup() {
    Group& group = TheGroup();
    if (group.MemberCount() == 0) {
        ReportWarning("Group Empty!");
        return;
    }
    std::uint8_t protect = 0, unindex = 0, encrypt = 0, projectChoice = 0, project = 0;
    std::uint8_t choice = 0;
    {
        const Text switches("Leave alone Set to ON   Set to OFF ");
        // The labels lie end to end at a fixed width that must match the number passed to
        // ChoiceField: 12 for the switches, 13 here (7 + 3 + 3 for the middle one). A reworded
        // label needs the same padding.
        const Text projects = Text("Leave alone  Set to ") + Text(3, '\x19') + Text("   Set if <none>");
        Dialog dialog(70, 18);
        dialog.WriteAt(2, 1, "Override settings for whole group");
        dialog.WriteAt(2, 3, "Protected:");
        dialog.Add(std::make_unique<ChoiceField>(14, 3, 3, protect, 3, switches, 12, "GrOvr1"_help));
        dialog.WriteAt(2, 5, "UnIndexed:");
        dialog.Add(std::make_unique<ChoiceField>(14, 5, 3, unindex, 3, switches, 12, "GrOvr2"_help));
        dialog.WriteAt(2, 7, "Encrypted:");
        dialog.Add(std::make_unique<ChoiceField>(14, 7, 3, encrypt, 3, switches, 12, "GrOvr3"_help));
        dialog.WriteAt(2, 9, "Project:");
        dialog.Add(std::make_unique<ChoiceField>(14, 9, 3, projectChoice, 3, projects, 13, "GrOvr4"_help));
        dialog.WriteAt(13, 12, "Project set to:");
        dialog.Add(std::make_unique<ProjectField>(29, 12, project, 35, "GrOvr5"_help));
        dialog.AddOkCancel(choice);
        if (!dialog.RunToAnswer()) return;
    }

    group.GoToMember(0);
    group.GoToMember(1);
    EditorLink& editor = TheEditorLink();
    // Index 0 is the end mark: the pass starts at member 1 and runs until stepping on arrives at
    // 0.
    while (group.CurrentIndex() != 0) {
        QuirlSettings& s = CurrentQuirlSettings;
        // Kept from before the switches are applied, both as the starting value for the encrypt
        // choice and to tell below whether the body needs rewriting.
        bool wasEncrypted = s.IsEncrypted();
        std::uint8_t on = s.IsProtected() ? 1 : 0;
        ApplySwitch(protect, on);
        SetFlag(s, ProtectedFlag, on != 0);
        ApplySwitch(unindex, s.Unindexed);
        on = wasEncrypted ? 1 : 0;
        ApplySwitch(encrypt, on);
        SetFlag(s, EncryptedFlag, on != 0);
        // Choice 2 fills in only quirls without a project: with project 5 chosen, a quirl in
        // project 3 keeps 3 and one with 0 gets 5.
        if (projectChoice == 1 || (projectChoice == 2 && s.Project == 0)) s.Project = project;
        if (s.IsEncrypted() != wasEncrypted) editor.SetChanged(true);
        s.Touch();
        // Stepping saves this member and loads the next into the same CurrentQuirlSettings, so
        // every change to the member must be made before this call.
        group.StepGroup(+1);
    }
    group.StepGroup(+1);
}

}  // namespace quirls
