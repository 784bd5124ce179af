// FileMap over mmap: a shared read-only mapping, so writes made through the file handle
// while the view exists are seen in it.
#include "platform/filemap.h"

#include <sys/mman.h>

namespace quirls {

bool FileMap::Map(FileHandle file, std::int64_t size) {
    Unmap();
    if (!file.IsOpen() || size <= 0) return false;
    void* p = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED | MAP_POPULATE, file.fd, 0);
    if (p == MAP_FAILED) return false;
    data_ = static_cast<const std::uint8_t*>(p);
    size_ = size;
    return true;
}

void FileMap::Unmap() {
    if (data_) munmap(const_cast<std::uint8_t*>(data_), static_cast<std::size_t>(size_));
    data_ = nullptr;
    size_ = 0;
}

}  // namespace quirls
