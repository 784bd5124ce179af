// The program information block: the template and its filling in.
#include "monitors/desqview/programinfo.h"

#include <algorithm>

#include "datafile/bytes.h"

namespace quirls {
namespace {

// Zero-initialised first, so the bytes that nothing below sets are NUL, among them 32 to 36, 165,
// 303 and 398 to 415. The runs must keep their positions, because BuildDvProgramInfo overwrites
// parts of them at fixed offsets.
DvProgramInfo MakeTemplate() {
    DvProgramInfo t{};
    // `to` is included, hence the + 1: blanks(2, 31) fills 30 bytes, a full title.
    auto blanks = [&](std::size_t from, std::size_t to) { std::fill(t.begin() + from, t.begin() + to + 1, ' '); };
    auto bytes = [&](std::size_t at, std::initializer_list<std::uint8_t> values) {
        std::copy(values.begin(), values.end(), t.begin() + at);
    };
    blanks(2, 31);     // title
    blanks(37, 99);    // program: byte 36 is its NUL
    t[DvDriveAt] = ' ';
    blanks(101, 164);  // directory
    blanks(166, 228);  // parameters: byte 165 is their NUL
    bytes(229, {0x7F, 0x01, 0x00, 0xFF, 0x19, 0x50, 0x01, 0x01, 0x05, 0x00, 0x00});
    blanks(240, 302);
    blanks(304, 366);
    // The checksum range ends at 368, so the first two values here count towards it and 'Q', 'R'
    // do not.
    bytes(367, {0xC1, 0x60, 'Q', 'R'});
    bytes(371, {0x2A, 0x04, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x00, 0x02, 0x00});
    // Fourteen values from 384 on end at byte 397, the last one of the template.
    bytes(384, {0x19, 0x50, 0x40, 0x01, 0x38, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x4B, 0x00, 0x00});
    return t;
}

// Adds no NUL and checks no length: the caller must have made sure that the text fits. What the
// text does not cover keeps the template's blanks.
void Put(DvProgramInfo& block, std::size_t at, std::string_view text) { std::copy(text.begin(), text.end(), block.begin() + at); }

}  // namespace

const DvProgramInfo& DvProgramTemplate() {
    static const DvProgramInfo t = MakeTemplate();
    return t;
}

// Byte 1 lies outside the range, so storing the result there does not change a later sum. The 367
// bytes add up to at most 93585; a sum of 0x1234 gives 0x34.
std::uint8_t DvProgramChecksum(const DvProgramInfo& block) {
    unsigned sum = 0;
    for (std::size_t i = 2; i <= 368; ++i) sum += block[i];
    return static_cast<std::uint8_t>(sum & 0xFF);
}

std::optional<DvProgramInfo> BuildDvProgramInfo(std::string_view title, std::uint16_t memory, std::uint16_t memory2,
                                                std::string_view program, char drive, std::string_view directory,
                                                std::string_view parameters) {
    // Done before the length test, so 64 bytes plus a separator still fit. A lone "/" stays, since
    // dropping it would leave no directory.
    if (directory.size() > 1 && (directory.back() == '/' || directory.back() == '\\')) directory.remove_suffix(1);
    // The program and the parameters keep room for their NUL; the directory has none.
    if (title.size() > DvTitleSize || program.size() >= DvProgramSize || directory.size() > DvDirectorySize ||
        parameters.size() >= DvParametersSize)
        return std::nullopt;
    DvProgramInfo block = DvProgramTemplate();
    Put(block, DvTitleAt, title);
    PutU16(block.data() + DvMemoryAt, memory);
    PutU16(block.data() + DvMemory2At, memory2);
    Put(block, DvProgramAt, program);
    // Ends the text inside the blanks; a 63-byte program puts its NUL in the field's last byte, an
    // empty one in its first.
    block[DvProgramAt + program.size()] = 0;
    block[DvDriveAt] = static_cast<std::uint8_t>(drive);
    Put(block, DvDirectoryAt, directory);
    Put(block, DvParametersAt, parameters);
    block[DvParametersAt + parameters.size()] = 0;
    // Must come last, as the sum covers the fields filled in above.
    block[1] = DvProgramChecksum(block);
    return block;
}

std::uint16_t StartDvProgram(std::string_view title, std::uint16_t memory, std::uint16_t memory2,
                             std::string_view program, char drive, std::string_view directory,
                             std::string_view parameters) {
    std::optional<DvProgramInfo> block = BuildDvProgramInfo(title, memory, memory2, program, drive, directory, parameters);
    return block ? StartDvProgram(*block) : 0;
}

}  // namespace quirls
