// The system password asked at start-up: one attempt, whatever way the box ends.
//
// The box shows a star for each character typed. What was typed is compared with the
// stored form and wiped; an old scrambled password that matched is replaced at once by the
// hashed form, on disk as well.
#include <memory>

#include "datafile/password.h"
#include "datafile/settings.h"
#include "platform/passwordhash.h"
#include "platform/report.h"
#include "shell/splash.h"
#include "tui/dialog.h"
#include "tui/helpfile.h"
#include "tui/passwordfield.h"

namespace quirls {

bool AskSystemPassword() {
    if (Settings.Password.empty()) return true;
    Text typed;
    {
        Dialog dialog(40, 9);
        dialog.WriteAt(2, 1, "Enter password:");
        dialog.Add(std::make_unique<PasswordField>(2, 3, typed, 36, "Password"_help));
        std::uint8_t choice = 0;
        dialog.AddOkCancel(choice);
        KeyText key;
        dialog.Run(key);
    }
    const bool admitted = PasswordMatches(Settings.Password, typed);
    if (admitted && !IsHashedPassword(Settings.Password)) {
        Text stored;
        if (MakeStoredPassword(typed, stored)) {
            Settings.Password = stored;
            StorePasswordInFile();
        }
    }
    if (!typed.empty()) WipeSecret(&typed.at(0), typed.size());
    if (!admitted) ReportWarning("Incorrect password!");
    return admitted;
}

}  // namespace quirls
