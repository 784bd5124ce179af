// Byte sources over a regular file and over bytes in memory.
#include "platform/bytesource.h"

#include <algorithm>
#include <cstring>

#include "platform/files.h"

namespace quirls {

namespace {

// Puts an open file handle and an in-memory string behind the one ByteSource interface, so a
// reader need not know which it has. ReadHead uses only Read and leaves the source after the head,
// so a caller that wants the whole content calls Rewind next.
class FileByteSource : public ByteSource {
public:
    explicit FileByteSource(FileHandle handle) : handle_(handle) {
        // Taken once, so Size() does not follow later growth; a negative FileSize result becomes
        // 0.
        size_ = std::max<std::int64_t>(FileSize(handle_), 0);
    }
    ~FileByteSource() override { CloseFile(handle_); }
    std::size_t Read(char* out, std::size_t count) override {
        long n = ReadFile(handle_, out, count);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    std::int64_t Size() const override { return size_; }
    bool Rewind() override { return SeekFile(handle_, 0); }

private:
    FileHandle handle_;
    std::int64_t size_ = 0;
};

class MemoryByteSource : public ByteSource {
public:
    explicit MemoryByteSource(std::string bytes) : bytes_(std::move(bytes)) {}
    std::size_t Read(char* out, std::size_t count) override {
        // pos_ never passes the size, so the subtraction cannot wrap; at the end n is 0.
        std::size_t n = std::min(count, bytes_.size() - pos_);
        std::memcpy(out, bytes_.data() + pos_, n);
        pos_ += n;
        return n;
    }
    std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
    bool Rewind() override {
        pos_ = 0;
        return true;
    }

private:
    std::string bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string ReadHead(ByteSource& source, std::size_t count) {
    std::string head(count, '\0');
    std::size_t got = 0;
    // A short read is not the end, only 0 is: with count 8, reads of 5, 2 and 0 leave a head of 7
    // bytes.
    while (got < head.size()) {
        std::size_t n = source.Read(head.data() + got, head.size() - got);
        if (n == 0) break;
        got += n;
    }
    head.resize(got);
    return head;
}

std::unique_ptr<ByteSource> OpenFileSource(const std::string& path) {
    FileHandle handle;
    if (OpenRegularFile(path, handle) != DosOk) return nullptr;
    // The source owns the handle from here and closes it when destroyed.
    return std::make_unique<FileByteSource>(handle);
}

std::unique_ptr<ByteSource> MemorySource(std::string bytes) { return std::make_unique<MemoryByteSource>(std::move(bytes)); }

}  // namespace quirls
