// quirls: the main program's entry. Start-up up to the main loop, and shutdown.
#include <string>
#include <vector>

#include "shell/startup.h"

int main(int argc, char** argv) {
    std::vector<std::string> parameters(argv + 1, argv + argc);
    return quirls::RunQuirls(parameters);
}
