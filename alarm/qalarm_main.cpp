// qalarm: the resident alarm of Quirls.
#include "alarm/qalarm.h"

int main(int argc, char** argv) { return quirls::RunQAlarm(std::vector<std::string>(argv + 1, argv + argc)); }
