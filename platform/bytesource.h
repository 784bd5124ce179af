// Byte sources: where the text readers (the document reader, the group file reader) take a
// file's bytes from, front to back, with one step back to the start after looking at its
// head. A file source reads a regular file only (platform/files.h OpenRegularFile), so a
// FIFO or a device never blocks or floods a reader; a memory source serves tests and fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quirls {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `count` bytes into `out`; 0 at the end (or on a read error).
    virtual std::size_t Read(char* out, std::size_t count) = 0;
    virtual std::int64_t Size() const = 0;
    // Back to the first byte.
    virtual bool Rewind() = 0;
};

// Up to `count` bytes from where the source stands (fewer only at its end): the head of a
// file, for recognising its kind.
std::string ReadHead(ByteSource& source, std::size_t count);

// The regular file at `path`, or null when it cannot be opened as one.
std::unique_ptr<ByteSource> OpenFileSource(const std::string& path);
// The given bytes (copied).
std::unique_ptr<ByteSource> MemorySource(std::string bytes);

}  // namespace quirls
