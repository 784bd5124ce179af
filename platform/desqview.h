// DESQview services, provided by tmux: the multitasker the program may run under.
//
// DetectDesqview answers present when the program runs inside tmux ($TMUX is set and
// `tmux display -p '#{version}'` answers); the version is tmux's, major in the high byte and
// minor in the low byte (3.3a is 0303h). RaiseDvWindow selects the program's own tmux window
// and pane. GiveTimeSlice and WaitMs (platform/keyboard.h) and DvSound (platform/sound.h)
// need nothing of tmux.
// StartDvProgram takes DESQview's program information block and runs the program it names
// in a new tmux window: the block's title names the window, its directory is the window's
// working directory, and the program gets the block's parameters as its arguments.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quirls {

// Sets DesqviewPresent (platform/screen.h) and returns the version, 0 when absent.
std::uint16_t DetectDesqview();
void RaiseDvWindow();

// DESQview's program information block (416 bytes) and the places of the fields that
// starting a program reads. Texts are bytes as they stand: the title and the directory
// padded with blanks, the program and the parameters ended by a NUL.
inline constexpr std::size_t DvProgramInfoSize = 416;
using DvProgramInfo = std::array<std::uint8_t, DvProgramInfoSize>;
inline constexpr std::size_t DvTitleAt = 2, DvTitleSize = 30;
inline constexpr std::size_t DvMemoryAt = 32, DvMemory2At = 34;
inline constexpr std::size_t DvProgramAt = 36, DvProgramSize = 64;
inline constexpr std::size_t DvDriveAt = 100;
inline constexpr std::size_t DvDirectoryAt = 101, DvDirectorySize = 64;
inline constexpr std::size_t DvParametersAt = 165, DvParametersSize = 64;

struct DvProgramFields {
    std::string Title;                    // trailing blanks removed
    std::string Program;                  // up to its NUL
    std::string Directory;                // trailing blanks removed
    std::vector<std::string> Parameters;  // the parameter text cut at blanks
};
DvProgramFields ReadDvProgramInfo(const DvProgramInfo& block);

// The tmux command that starts the block's program: new-window, printing the new
// window's index, with the title and directory, and the program and its parameters as an
// argument vector (never a shell command line).
std::vector<std::string> DvProgramCommand(const DvProgramInfo& block);

// Starts the block's program in a new tmux window; the handle is the window's index + 1,
// 0 when the program could not be started there (no tmux, or tmux refused).
std::uint16_t StartDvProgram(const DvProgramInfo& block);

}  // namespace quirls
