// quirls: the main program's entry. Start-up up to the main loop, and shutdown.
#include <cstdio>
#include <string>
#include <vector>

#include "datafile/blockfile.h"
#include "datafile/settings.h"
#include "platform/country.h"
#include "platform/files.h"
#include "platform/programdir.h"
#include "shell/startup.h"

using namespace quirls;

int main(int argc, char** argv) {
    LoadCountryInfo();

    if (!LocateProgramFiles()) {
        std::fputs("Quirls cannot find or make a directory for its data file (set HOME).\n", stdout);
        return 0;
    }
    ReplaceSampleStub(DataFileName, FindCompanionFile(ProgramDir, DirectoryOf(ProgramPath), "SAMPLES.DAT"));
    if (!OpenOrCreateDataFile(DataFileName)) return 0;

    std::uint8_t colorMode = ColorModeFor(Settings.Colors, 1);
    (void)colorMode;   // the screen takes it over once it is up
    ApplyCountrySetting();

    std::vector<std::string> parameters(argv + 1, argv + argc);
    ReminderRun = HasReminderSwitch(parameters);

    CloseDataFile();
    WriteGoodbye();
    return 0;
}
