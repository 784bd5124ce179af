// qrldv: the reminder monitor for a tmux window. No arguments.
#include "monitors/desqview/qrldv.h"

int main() { return quirls::RunQrldv(); }
