// qrlfix: the recovery tool of Quirls.
#include "platform/country.h"
#include "recovery/qrlfix.h"

int main(int argc, char** argv) {
    quirls::LoadCountryInfo();
    return quirls::RunQrlFix(std::vector<std::string>(argv + 1, argv + argc), quirls::ConsoleStreams());
}
