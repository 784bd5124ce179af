// Serial ports: the BIOS serial service's two calls the dialer uses, over the terminal
// devices of the system.
//
// COM1..COM4 (ports 0..3) are the devices named by QUIRLS_COM1..QUIRLS_COM4, by default
// /dev/ttyS0../dev/ttyS3: the platform's port table, like a BIOS setup. Initialising a port
// opens its device and sets the line to 1200 baud, 8 data bits, no parity, one stop bit,
// raw, with the modem lines ignored. A port that cannot be opened (or written) answers
// every send with the time-out bit, as a BIOS port with nothing attached does; the caller
// goes on regardless.
#pragma once

#include <cstdint>
#include <string>

namespace quirls {

inline constexpr int SerialPortCount = 4;
inline constexpr std::uint8_t SerialTimedOut = 0x80;   // bit 7 of the line status

// The device of port 0..3 (empty for any other number).
std::string SerialDeviceName(int port);
// Opens the port's device (closing it first when open) and sets the line; false when the
// device cannot be opened or set.
bool SerialInit(int port);
// Sends one character, waiting up to a second for room; the line status (SerialTimedOut
// when it could not be sent).
std::uint8_t SerialSend(int port, unsigned char ch);
// Closes the port's device (what was sent is passed on first).
void SerialClose(int port);

}  // namespace quirls
