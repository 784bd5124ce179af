// The printer setup: the port and the two strings sent around a print, edited readably.
#include <memory>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "tools/setup.h"
#include "tui/dialog.h"
#include "tui/fields.h"
#include "tui/helpfile.h"

namespace quirls {

namespace {

constexpr std::size_t PrinterStringLength = 40;   // the record's fields hold 40 bytes

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

Text PrinterCodesReadable(const Text& raw) {
    Text readable;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        unsigned char c = raw[i];
        if (c < 32 || c == '#') readable += Text("#") + NumberToText(c) + "$";
        else readable += static_cast<char>(c);
    }
    return readable;
}

Text PrinterCodesFromReadable(const Text& readable) {
    Text raw;
    const std::size_t n = readable.size();
    std::size_t i = 0;
    while (i < n) {
        if (readable[i] == '#') {
            std::size_t j = i + 1;
            unsigned code = 0;
            while (j < n && IsDigit(readable[j])) code = (code * 10 + (readable[j++] - '0')) & 0xFF;
            if (j > i + 1 && j < n && readable[j] == '$') {
                raw += static_cast<char>(code);
                i = j + 1;
                continue;
            }
        }
        raw += static_cast<char>(readable[i++]);
    }
    return raw;
}

void PrinterSetupDialog() {
    SettingsRecord& s = Settings;
    s.PrinterSetup = PrinterCodesReadable(s.PrinterSetup);
    s.PrinterReset = PrinterCodesReadable(s.PrinterReset);
    bool ok = false;
    {
        Dialog dialog(44, 16);
        dialog.WriteAt(2, 1, "Setup printer");
        dialog.WriteAt(2, 3, "Printer port: ");
        dialog.Add(std::make_unique<ChoiceField>(16, 3, 2, s.PrinterPort, 2, "LPT1: LPT2: ", 6, "UN3"_help));
        dialog.WriteAt(2, 5, "Enter printer setup string:");
        dialog.Add(std::make_unique<TextField>(2, 6, s.PrinterSetup, 40, "UN1"_help));
        dialog.WriteAt(2, 8, "Enter printer reset string:");
        dialog.Add(std::make_unique<TextField>(2, 9, s.PrinterReset, 40, "UN2"_help));
        dialog.WriteAt(2, 10, "Press F1 for how to enter control codes");
        ok = RunOkCancel(dialog);
    }
    // Whatever way the dialog closed; a cancelled one holds the readable form of the
    // strings as they were, which reads back to the same bytes.
    s.PrinterSetup = PrinterCodesFromReadable(s.PrinterSetup).substr(0, PrinterStringLength);
    s.PrinterReset = PrinterCodesFromReadable(s.PrinterReset).substr(0, PrinterStringLength);
    if (ok) FlushDataFile();
}

}  // namespace quirls
