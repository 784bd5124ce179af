// The setup dialogs for program options, the dialer and the country.
#include <memory>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "platform/country.h"
#include "platform/report.h"
#include "tools/setup.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/helpfile.h"

namespace quirls {

// Three dialogs edit the global settings record directly: every field is bound to a member of the
// record, so OK has nothing to copy back. When RunOkCancel returns false the function leaves at
// once, before anything is applied or flushed. After OK a dialog applies what can take effect now
// and then commits with FlushDataFile. Each dialog lives in an inner block, so it is gone before
// the steps that follow, warnings among them.
void SetupQuirlsDialog() {
    SettingsRecord& s = Settings;
    const std::uint8_t colorsBefore = s.Colors;
    {
        Dialog dialog(60, 19);
        dialog.WriteAt(2, 1, "Quirls program SetUp options");
        dialog.Add(std::make_unique<CheckBox>(2, 3, s.CheckReminders, "Check for reminders at startup", "US1"_help));
        dialog.Add(std::make_unique<CheckBox>(2, 4, s.ExpertMode, "Expert mode; less prompts", "US2"_help));
        dialog.Add(std::make_unique<CheckBox>(2, 5, s.ListFound, "List found quirls", "US3"_help));
        dialog.Add(std::make_unique<CheckBox>(2, 6, s.AlarmOnDue, "Alarm on due reminder", "US4"_help));
        dialog.Add(std::make_unique<CheckBox>(2, 7, s.NoReminderPrompt, "Don't prompt for reminder", "US7"_help));
        dialog.WriteAt(2, 9, "Use BIOS Video writes:");
        dialog.Add(std::make_unique<ChoiceField>(2, 10, 3, s.BiosVideo, 3, "No          Yes         Only in DV  ", 12,
                                                 "US5"_help));
        dialog.WriteAt(2, 12, "Colors:");
        dialog.Add(std::make_unique<ChoiceField>(2, 13, 3, s.Colors, 3, "Force Mono  Force Color Autoselect  ", 12,
                                                 "US6"_help));
        if (!RunOkCancel(dialog)) return;
    }
    ApplyVideoSetting();
    if (s.Colors != colorsBefore) ReportWarning("Restart to view new colors");
    if (s.AlarmOnDue && !s.CheckReminders) ReportWarning("Alarm works best with Check Reminders ON");
    FlushDataFile();
}

// Nothing here has to be applied to the running program, so the flush is the only step after OK.
void SetupDialerDialog() {
    SettingsRecord& s = Settings;
    {
        Dialog dialog(44, 14);
        dialog.WriteAt(2, 1, "Auto-Dialer setup");
        dialog.WriteAt(2, 3, "Serial port");
        // The last number is the width of one choice: the labels are padded to 6 characters each,
        // 18 in all. A label of another length would shift those after it.
        dialog.Add(std::make_unique<ChoiceField>(2, 4, 3, s.DialerPort, 3, "None  COM1: COM2: ", 6, "UD1"_help));
        dialog.WriteAt(2, 6, "Modem init string");
        dialog.Add(std::make_unique<TextField>(2, 7, s.ModemInit, 8, "UD2"_help));
        dialog.WriteAt(24, 6, "Modem dial string");
        dialog.Add(std::make_unique<TextField>(24, 7, s.ModemDial, 8, "UD3"_help));
        if (!RunOkCancel(dialog)) return;
    }
    FlushDataFile();
}

void SetupCountryDialog() {
    SettingsRecord& s = Settings;
    {
        Dialog dialog(44, 11);
        dialog.WriteAt(2, 1, "Country setup");
        dialog.Add(std::make_unique<CheckBox>(2, 3, s.OverrideCountry, "Override DOS country info", "CntrDOS"_help));
        dialog.Add(std::make_unique<ChoiceField>(2, 5, 3, s.DateFormat, 3, "M/D/YY D/M/YY YY/M/D ", 7, "CntrDM"_help));
        if (!RunOkCancel(dialog)) return;
    }
    // Takes effect without a restart. With the override off the chosen DateFormat is still stored,
    // but the country information is loaded again instead of using it.
    if (s.OverrideCountry) OverrideCountry(s.DateFormat);
    else LoadCountryInfo();
    FlushDataFile();
}

}  // namespace quirls
