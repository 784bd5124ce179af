// The program information block with which the DESQview monitor starts the main program.
//
// DESQview's 416-byte layout, built from the monitor's own 398-byte template: title, the
// two memory sizes, program, drive, directory and parameters filled in, then the checksum
// (byte 1, the low byte of the sum of bytes 2 to 368). Bytes 398 to 415 lie beyond the
// template and hold zeros.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/desqview.h"

namespace quirls {

inline constexpr std::size_t DvTemplateSize = 398;

// The template as it stands before anything is filled in.
const DvProgramInfo& DvProgramTemplate();

// The block for a program; nothing when a text does not fit its field (a title above 30
// bytes, a program above 63, a directory above 64 or parameters above 63). Texts are bytes as
// they stand (a Linux path is bytes); the directory's final "/" is dropped.
std::optional<DvProgramInfo> BuildDvProgramInfo(std::string_view title, std::uint16_t memory, std::uint16_t memory2,
                                                std::string_view program, char drive, std::string_view directory,
                                                std::string_view parameters);

// The checksum byte of a filled-in block.
std::uint8_t DvProgramChecksum(const DvProgramInfo& block);

// Builds the block and starts it in a new window: the handle, 0 when it was not started
// (also when a text did not fit).
std::uint16_t StartDvProgram(std::string_view title, std::uint16_t memory, std::uint16_t memory2,
                             std::string_view program, char drive, std::string_view directory,
                             std::string_view parameters);

}  // namespace quirls
