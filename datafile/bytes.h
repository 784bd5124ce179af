// Little-endian fields of stored records: every record in the data file is a plain struct
// with explicit encode and decode functions built from these, never a struct copied onto
// file bytes.
//
// A text field of width N holds a length byte and up to N-1 CP437 characters. Decoding
// clips a length byte above N-1 (only a damaged file holds one) so a field never reads
// into its neighbour; encoding fills the unused rest of the field with zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/text.h"

namespace quirls {

inline std::uint16_t GetU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline std::uint32_t GetU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t GetI32(const std::uint8_t* p) { return static_cast<std::int32_t>(GetU32(p)); }
inline std::int16_t GetI16(const std::uint8_t* p) { return static_cast<std::int16_t>(GetU16(p)); }

inline void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void PutI32(std::uint8_t* p, std::int32_t v) { PutU32(p, static_cast<std::uint32_t>(v)); }
inline void PutI16(std::uint8_t* p, std::int16_t v) { PutU16(p, static_cast<std::uint16_t>(v)); }

// One field of a stored record's layout. Each field is placed right after the one before
// it (`After`), so a layout names every offset once, from the field sizes alone, and the
// record's total size is checked where the layout ends:
//   constexpr RecordField Serial = FirstField(4), Name = After(Serial, 81);
//   static_assert(Name.End() == RecordSize);
struct RecordField {
    std::size_t at;
    std::size_t size;
    constexpr std::size_t End() const { return at + size; }
};
constexpr RecordField FirstField(std::size_t size) { return {0, size}; }
constexpr RecordField After(RecordField previous, std::size_t size) { return {previous.End(), size}; }

// A length-prefixed text field of `width` bytes (capacity width - 1 characters).
inline Text GetTextField(const std::uint8_t* p, std::size_t width) {
    std::size_t length = p[0];
    if (length > width - 1) length = width - 1;
    return Text::FromBytes(std::string_view(reinterpret_cast<const char*>(p + 1), length));
}
// Characters beyond the capacity are dropped.
inline void PutTextField(std::uint8_t* p, std::size_t width, const Text& text) {
    std::size_t length = text.size() < width - 1 ? text.size() : width - 1;
    std::memset(p, 0, width);
    p[0] = static_cast<std::uint8_t>(length);
    if (length) std::memcpy(p + 1, text.data(), length);
}

}  // namespace quirls
