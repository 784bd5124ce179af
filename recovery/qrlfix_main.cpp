// qrlfix: the recovery tool of Quirls.
#include "platform/commandline.h"
#include "platform/country.h"
#include "recovery/qrlfix.h"

namespace {

constexpr char Help[] =
    "Usage: qrlfix DATAFILE > QRLFIX.TXT\n"
    "       qrlfix --help | --version\n"
    "\n"
    "Saves what can be read from a damaged Quirls data file. It reads DATAFILE (usually\n"
    "QUIRLS.DAT; it never writes to it, and Quirls must not be running) block by block and\n"
    "writes every quirl it finds, the ToDo list and the appointment days to standard output\n"
    "as a group text file. Import that file into a fresh data file with Group > Import group\n"
    "from text file, the separator \"~!~\", \"Include separator in quirl\" off and \"Read\n"
    "settings\" on. Without DATAFILE it shows how.\n"
    "\n"
    "  -h, --help     show this text\n"
    "  -V, --version  show the version\n"
    "\n"
    "Exit status: 0 everything was read; 1 the file could not be opened or read to its end\n"
    "(the reason on standard error; what was read before is written), or the output could\n"
    "not be written; 2 a wrong option.";

}  // namespace

int main(int argc, char** argv) {
    using namespace quirls;
    // The program name is dropped, so arguments[0] is the first real argument, as RunQrlFix
    // expects.
    std::vector<std::string> arguments(argv + 1, argv + argc);
    // A value means the run ends here with that exit status; an empty optional lets it go on.
    if (std::optional<int> status = StandardOptions("qrlfix", Help, arguments)) return *status;
    // A leading "--" lets a file name begin with a dash: "-- -old.dat" leaves just "-old.dat", and
    // the else keeps that name from being tested as an option. Two or more arguments without "--"
    // also skip that test and get the usage text from RunQrlFix.
    if (!arguments.empty() && arguments[0] == "--") arguments.erase(arguments.begin());
    else if (arguments.size() == 1 && IsOption(arguments[0])) return UnknownOption("qrlfix", arguments[0]);
    // Must precede RunQrlFix, whose output dates depend on the loaded date order.
    LoadCountryInfo();
    return RunQrlFix(arguments, ConsoleStreams());
}
