// qrlwin: the reminder monitor in a desktop window. No arguments.
#include "monitors/windows/qrlwin.h"

int main() { return quirls::RunQrlwin(); }
