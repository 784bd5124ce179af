// Printing: the printer check and the character and line output that every printout uses,
// and the Quirl menu's "Print quirl".
//
// A print job: UsePrinterPort (the printer in use becomes the one the settings name), the
// set-up string, the lines, the reset string, each sent with PrintLine when PrinterCheck
// finds the printer answering, then EndPrintJob (which hands the job to the system: a
// printer command sees the end of its input). The lines are text: the platform converts
// them for the target (UTF-8 for a command or a file, CP437 for a printer device). The
// set-up and reset strings are printer codes and go as the bytes the user typed, as does
// the CR LF that ends every line. A byte the printer refuses is sent again until it goes
// through or a key is pressed; a key pressed while a line prints cuts the rest of that line
// (the key is left for the caller). A form feed is followed by a pause of two seconds.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace quirls {

// The status bits that make a printer "not answering": time-out, I/O error, out of paper.
inline constexpr std::uint8_t PrinterBadBits = 0x01 | 0x08 | 0x20;
inline constexpr int FormFeedPauseMs = 2000;

// A byte of the printout: a character of its text, or a printer code sent as it is.
enum class PrintAs { Text, Raw };

// What the output goes through: the platform's printer ports, or a test's double.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    virtual std::uint8_t Status(int port);
    virtual std::uint8_t Send(int port, std::uint8_t byte, PrintAs as);
    virtual void EndJob(int port);
    // The pause after a form feed.
    virtual void Pause(int milliseconds);
    // Between two tries of a byte the printer refused.
    virtual void RetryWait();
};
// Installs a device (null: the platform's).
void SetPrintDevice(PrintDevice* device);

// 0 for LPT1, 1 for LPT2; 0 at start.
int PrinterInUse();
// The printer in use := the settings' PrinterPort.
void UsePrinterPort();

// The printer answers: true. Otherwise the "Printer check" box, and false.
bool PrinterCheck();
void PrintChar(std::uint8_t byte, PrintAs as);
// The text (or the set-up or reset string, Raw) and CR LF; stops before the next character
// once a key is waiting.
void PrintLine(const Text& text, PrintAs as = PrintAs::Text);
void EndPrintJob();

// "Prepare printer." under `title`, OK and Cancel: true for OK.
bool AskPreparePrinter(const Text& title);

// Quirl > Print quirl: the editor's text, line by line; Esc stops it after the line.
void PrintQuirlCommand();

}  // namespace quirls
