// The security setup: the system password and the encryption default.
//
// The stored password is a hash and cannot be shown, so the field starts empty and shows a
// star for each character typed. OK with the field untouched keeps the password; a field
// edited and left empty removes it; a text typed sets it. Esc or Cancel keeps it.
#include <memory>

#include "datafile/blockfile.h"
#include "datafile/password.h"
#include "datafile/settings.h"
#include "platform/passwordhash.h"
#include "platform/report.h"
#include "tools/setup.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/helpfile.h"
#include "tui/passwordfield.h"

namespace quirls {

void SetupSecurityDialog() {
    SettingsRecord& s = Settings;
    Text typed;
    bool touched = false;
    {
        Dialog dialog(63, 12);
        dialog.WriteAt(2, 1, "Setup security");
        dialog.WriteAt(2, 3, "Set system password:  Leave blank for no password required.");
        PasswordField& field = dialog.Add(std::make_unique<PasswordField>(2, 4, typed, 36, "UE1"_help));
        dialog.Add(std::make_unique<CheckBox>(2, 6, s.EncryptDefault, "Encryption setting default", "UE2"_help));
        if (RunOkCancel(dialog)) touched = field.Touched();
    }
    if (touched) {
        Text stored;
        if (MakeStoredPassword(typed, stored)) {
            s.Password = stored;
            StorePasswordInFile();
        } else {
            ReportWarning("Password not changed: not enough memory");
        }
    }
    if (!typed.empty()) WipeSecret(&typed.at(0), typed.size());
    FlushDataFile();
}

}  // namespace quirls
