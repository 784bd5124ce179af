// qrlwin: the reminder monitor in a desktop window. No arguments but --help and --version.
#include "monitors/windows/qrlwin.h"
#include "platform/commandline.h"

namespace {

// Hands the command line and the usage text to NoArguments, then either ends with the status it
// gives or runs the monitor window and passes on its result.
constexpr char Usage[] =
    "Usage: qrlwin\n"
    "       qrlwin --help | --version\n"
    "\n"
    "The reminder monitor of Quirls in a small desktop window. It watches the data file,\n"
    "shows the next reminder or appointment, and when one falls due while quirls is not\n"
    "running it beeps and asks \"Quirls event due.  Run Quirls?\"; Yes starts 'quirls /R' in\n"
    "a terminal ($TERMINAL, else x-terminal-emulator, else xterm). Esc makes the window\n"
    "inactive; closing the window ends it.\n"
    "\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "\n"
    "Exit status: 0 when its window was closed; 1 without a graphical display; 2 a wrong\n"
    "option; 255 a fatal error of the data file.";

}  // namespace

int main(int argc, char** argv) {
    // argv + 1 leaves out the program name. The test is whether a status is present, not its
    // value, so a status of 0 also ends here.
    if (std::optional<int> end = quirls::NoArguments("qrlwin", Usage, std::vector<std::string>(argv + 1, argv + argc)))
        return *end;
    return quirls::RunQrlwin();
}
