// FileMap over mmap: a shared read-only mapping, so writes made through the file handle
// while the view exists are seen in it. The mapping is made through a plain read-only
// opening that is closed at once: a mapping keeps its opening alive, and the data file's
// own opening carries the deny-all lock, which must go when the data file is closed.
#include "platform/filemap.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/filecalls.h"

namespace quirls {

bool FileMap::Map(const std::string& path, FileHandle file, std::int64_t size) {
    Unmap();
    if (!file.IsOpen() || size <= 0) return false;
    struct stat owner {}, own {};
    if (fstat(file.fd, &owner) != 0) return false;
    const int fd = ActiveFileCalls().Open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    void* p = MAP_FAILED;
    if (fstat(fd, &own) == 0 && own.st_dev == owner.st_dev && own.st_ino == owner.st_ino)
        p = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_SHARED, fd, 0);
    ActiveFileCalls().Close(fd);   // the mapping keeps what it needs; this opening holds no lock
    if (p == MAP_FAILED) return false;
    data_ = static_cast<const std::uint8_t*>(p);
    size_ = size;
    fd_ = file.fd;
    device_ = owner.st_dev;
    inode_ = owner.st_ino;
    return true;
}

void FileMap::Unmap() {
    if (data_) munmap(const_cast<std::uint8_t*>(data_), static_cast<std::size_t>(size_));
    data_ = nullptr;
    size_ = 0;
    fd_ = -1;
}

bool FileMap::Grow(FileHandle file, std::int64_t size) {
    if (!data_ || file.fd != fd_ || size <= size_) return false;
    struct stat st {};
    if (fstat(file.fd, &st) != 0 || st.st_dev != device_ || st.st_ino != inode_ ||
        static_cast<std::int64_t>(st.st_size) < size)
        return false;
    void* p = mremap(const_cast<std::uint8_t*>(data_), static_cast<std::size_t>(size_), static_cast<std::size_t>(size),
                     MREMAP_MAYMOVE);
    if (p == MAP_FAILED) return false;   // the old view stays as it was
    data_ = static_cast<const std::uint8_t*>(p);
    size_ = size;
    return true;
}

bool FileMap::Shows(FileHandle file, std::int64_t size) const {
    if (!data_ || file.fd != fd_ || size != size_) return false;
    struct stat st {};
    return fstat(file.fd, &st) == 0 && st.st_dev == device_ && st.st_ino == inode_ &&
           static_cast<std::int64_t>(st.st_size) == size;
}

}  // namespace quirls
