// Printer: the parallel printers LPT1 (port 0) and LPT2 (port 1), as the BIOS printer service
// gave them: send a byte, read the status.
//
// Each port's target is named by QUIRLS_LPT1 / QUIRLS_LPT2: a device or file path, or
// "|command", whose standard input receives the bytes (standard output and error go to
// /dev/null, so nothing reaches the terminal). Defaults: LPT1 "|lp" when `lp` is on the
// PATH, else /dev/lp0; LPT2 /dev/lp1. A file is appended to (created with mode 0600); a
// path under /dev/ is never created.
// The target is opened by the first status read or send and stays open until ClosePrinter,
// which ends the print job (a command sees the end of its input).
//
// The printout's text is CP437 inside the program. A command or a file is read by Linux
// programs (the spooler, an editor), which expect UTF-8: its text characters go as UTF-8.
// A character device (/dev/lp0, /dev/usb/lp0: a printer spoken to directly, whose own
// character set is as a rule PC-437) gets the CP437 bytes as they are.
//
// Status bits: a target that cannot be opened or written is an I/O error; a command that
// has exited is out of paper; a device or command that cannot take the byte at once is a
// time-out (nothing ever blocks). A good status is "selected, not busy".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quirls {

inline constexpr std::uint8_t PrinterTimeOut = 0x01;
inline constexpr std::uint8_t PrinterIoError = 0x08;
inline constexpr std::uint8_t PrinterSelected = 0x10;
inline constexpr std::uint8_t PrinterOutOfPaper = 0x20;
inline constexpr std::uint8_t PrinterNotBusy = 0x80;
inline constexpr std::uint8_t PrinterReady = PrinterSelected | PrinterNotBusy;

inline constexpr int PrinterPortCount = 2;

// The target of a port (0 LPT1, 1 LPT2) from the override, the environment or the default.
std::string PrinterTarget(int port);
// Replaces the environment's target of a port (tests); nothing restores it.
void SetPrinterTarget(int port, std::optional<std::string> target);

// Function 02h: the port's status, opening the target when it is not open.
std::uint8_t PrinterStatus(int port);
// Function 00h: sends one byte as it is (printer codes, line ends); the status after it.
std::uint8_t PrinterSend(int port, std::uint8_t byte);
// Sends one CP437 character of the printout's text: its UTF-8 form to a command or a file,
// the byte to a character device. A control byte (below 20h: CR, LF, form feed, Escape)
// controls the printer and goes as it is to every target. All of the character or none
// of it is taken; the status after it.
std::uint8_t PrinterSendText(int port, std::uint8_t byte);
// Ends the print job: closes the target. A command is reaped once it has exited.
void ClosePrinter(int port);

}  // namespace quirls
