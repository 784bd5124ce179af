// Quirl dialogs: the three dialogs that change a quirl's settings without touching its text.
//
// They work on the current quirl settings (the New record or the group member on screen);
// the changes reach the data file when the quirl is next saved, which the group does before
// it shows another quirl. Every one of them ends with the settings dirty when it changed
// anything (the reminder dialog always), so that save is never skipped.
#pragma once

namespace quirls {

// Quirl > Settings (Ctrl-F2): the switches and project of the current quirl, its dates shown.
// OK stores the switches, marks the text changed when the encrypt switch changed (so the next
// save rewrites the body in its new form), sets the editor's read-only switch from the
// protect switch and touches the settings. Escape or Cancel changes nothing.
void EditQuirlSettings();

// Quirl > Set reminder date (Shift-F2), and the question asked when a New record is saved:
// edits `Activate` of the current quirl settings. The old reminder time is withdrawn from the
// alarm queue first and the resulting one offered to it afterwards; the settings are touched
// on every way out, Escape included.
void EditReminderDate();

// Group > Override settings: applies the protect, unindexed and encrypt switches and a
// project to every member of the group, saving each one as it goes.
void OverrideGroup();

}  // namespace quirls
