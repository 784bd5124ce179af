// FileMap over mmap: a shared read-only mapping, so writes made through the file handle
// while the view exists are seen in it.
#include "platform/filemap.h"

#include <sys/mman.h>
#include <sys/stat.h>

namespace quirls {

bool FileMap::Map(FileHandle file, std::int64_t size) {
    Unmap();
    if (!file.IsOpen() || size <= 0) return false;
    void* p = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, file.fd, 0);
    if (p == MAP_FAILED) return false;
    struct stat st {};
    if (fstat(file.fd, &st) != 0) {
        munmap(p, static_cast<std::size_t>(size));
        return false;
    }
    data_ = static_cast<const std::uint8_t*>(p);
    size_ = size;
    fd_ = file.fd;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

void FileMap::Unmap() {
    if (data_) munmap(const_cast<std::uint8_t*>(data_), static_cast<std::size_t>(size_));
    data_ = nullptr;
    size_ = 0;
    fd_ = -1;
}

bool FileMap::Shows(FileHandle file, std::int64_t size) const {
    if (!data_ || file.fd != fd_ || size != size_) return false;
    struct stat st {};
    return fstat(file.fd, &st) == 0 && st.st_dev == device_ && st.st_ino == inode_ &&
           static_cast<std::int64_t>(st.st_size) == size;
}

}  // namespace quirls
