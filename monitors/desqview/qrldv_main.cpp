// qrldv: the reminder monitor for a tmux window. No arguments but --help and --version.
#include "monitors/desqview/qrldv.h"
#include "platform/commandline.h"

namespace {

// Adjacent literals join into one string. The exit statuses listed here have to be kept in step
// with what RunQrldv returns.
constexpr char Usage[] =
    "Usage: qrldv\n"
    "       qrldv --help | --version\n"
    "\n"
    "The reminder monitor of Quirls for a tmux window. Run it in a tmux window of its own\n"
    "while quirls is not running: it watches the data file, shows the next reminder or\n"
    "appointment, and when one falls due it rings and starts 'quirls /R' in a new tmux\n"
    "window named \"Quirls Reminder\". Esc ends it; any other key tells what it does.\n"
    "\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "\n"
    "Exit status: 0 ended with Esc; 1 refused (not inside tmux, or files cannot be held\n"
    "apart); 2 a wrong option; 255 a fatal error of the data file.";

}  // namespace

int main(int argc, char** argv) {
    // The condition asks whether there is a status, not whether it is nonzero: a status of 0 ends
    // the program here too. argv + 1 leaves out the program's own name.
    if (std::optional<int> end = quirls::NoArguments("qrldv", Usage, std::vector<std::string>(argv + 1, argv + argc)))
        return *end;
    return quirls::RunQrldv();
}
