#include "util/OutputFile.h"

#include "util/Error.h"
#include "util/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <new>
#include <cstdlib>
#include <cstring>
#include <random>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace sxfmif {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;

std::uint32_t RandomBits() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return static_cast<std::uint32_t>(engine());
}

#ifdef _WIN32
std::wstring Wide(const std::string& utf8) { return PathFromUtf8(utf8).wstring(); }

// A new file that did not exist before, opened for reading and writing.
std::FILE* CreateNew(const std::string& name, int& err) {
    HANDLE h = ::CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        err = ::GetLastError() == ERROR_FILE_EXISTS ? EEXIST : EACCES;
        return nullptr;
    }
    const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        err = errno;
        ::CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = ::_fdopen(fd, "w+b");
    if (!f) {
        err = errno;
        ::_close(fd);
    }
    return f;
}
#else
int CreateNew(const std::string& name, int& err) {
    // The permissions a plain create would give.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) err = errno;
    return fd;
}

constexpr std::size_t kAlign = 4096;
// Writeback of the bytes written is started every so many bytes, so that
// little is left to wait for when the file is synced at the end.
constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;
#endif

// Renames from over to, replacing it; false with errno on failure.
bool ReplaceWith(const std::string& from, const std::string& to) {
#ifdef _WIN32
    if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}
} // namespace

TOutputFile::TOutputFile(std::string target) : target_(std::move(target)) {
    if (target_.empty()) throw FileError("(empty name)", "no output file name given");
    // A link is written through: the file it leads to is replaced, the link stays.
    real_ = ResolveTarget(target_);
    CheckReplaceable(real_);
    int err = 0;
#ifdef _WIN32
    for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
        temp_ = SiblingName(real_, "tmp", RandomBits());
        err = 0;
        file_ = CreateNew(temp_, err);
        if (!file_ && err != EEXIST) break;
    }
    if (!file_) {
        temp_.clear();
        throw FileError(target_, std::string("cannot create: ") + std::strerror(err ? err : EEXIST));
    }
    slot_ = RegisterTempFile(temp_);
    // A buffer of our own: given none, the C library ignores the size asked
    // for and writes in blocks of a few kilobytes.
    buffer_ = std::make_unique<char[]>(kBufferSize);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
#else
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        temp_ = SiblingName(real_, "tmp", RandomBits());
        err = 0;
        fd_ = CreateNew(temp_, err);
        if (fd_ < 0 && err != EEXIST) break;
    }
    if (fd_ < 0) {
        temp_.clear();
        throw FileError(target_, std::string("cannot create: ") + std::strerror(err ? err : EEXIST));
    }
    slot_ = RegisterTempFile(temp_);
    // An existing target keeps its permissions.
    struct stat st {};
    if (::stat(real_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
    buffer_.reset(static_cast<char*>(std::aligned_alloc(kAlign, kBufferSize)));
    if (!buffer_) {
        Discard();
        throw std::bad_alloc();
    }
#ifdef O_DIRECT
    // Whole buffers go from our memory to the disk without a copy in the
    // page cache (and without leaving anything there for the final sync to
    // wait for). Where the file system refuses that, they take the plain way.
    const int flags = ::fcntl(fd_, F_GETFL);
    direct_ = flags >= 0 && ::fcntl(fd_, F_SETFL, flags | O_DIRECT) == 0;
#endif
#endif
}

TOutputFile::~TOutputFile() { Discard(); }

void TOutputFile::Fail(const std::string& what) {
    int err = errno;
    Discard();
    throw FileError(target_, what + (err ? std::string(": ") + std::strerror(err) : std::string()));
}

#ifdef _WIN32
void TOutputFile::Write(const void* data, std::size_t size) {
    if (!file_) Fail("write after close");
    if (!atEnd_) {
        if (std::fseek(file_, 0, SEEK_END) != 0) Fail("cannot seek");
        atEnd_ = true;
    }
    if (size && std::fwrite(data, 1, size, file_) != size) Fail("cannot write");
    size_ += size;
}

void TOutputFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (!file_) Fail("write after close");
    if (!SeekFile(file_, offset)) Fail("cannot seek");
    atEnd_ = false;
    if (size && std::fwrite(data, 1, size, file_) != size) Fail("cannot write");
    if (offset + size > size_) size_ = offset + size;
}

std::size_t TOutputFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) {
    if (!file_) Fail("read after close");
    if (std::fflush(file_) != 0) Fail("cannot write");
    if (!SeekFile(file_, offset)) Fail("cannot seek");
    atEnd_ = false;
    return std::fread(data, 1, size, file_);
}

void TOutputFile::Flush() {
    if (!file_) Fail("write after close");
    errno = 0;
    if (std::fflush(file_) != 0) Fail("cannot write");
    if (!SyncFile(file_)) Fail("cannot write");
}

#else
void TOutputFile::TFreeAligned::operator()(char* p) const { std::free(p); }

void TOutputFile::EndDirect() {
#ifdef O_DIRECT
    if (!direct_) return;
    direct_ = false;
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
#endif
}

// Appends data to the file itself, at its end.
void TOutputFile::WriteOut(const char* data, std::size_t size) {
    while (size > 0) {
        const ::ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A file system may refuse a direct transfer only when it comes.
            if (errno == EINVAL && direct_) {
                EndDirect();
                continue;
            }
            Fail("cannot write");
        }
        if (n == 0) {
            errno = ENOSPC;
            Fail("cannot write");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        flushed_ += static_cast<std::uint64_t>(n);
    }
#ifdef __linux__
    if (!direct_ && flushed_ - synced_ >= kWritebackStep) {
        ::sync_file_range(fd_, static_cast<off_t>(synced_), static_cast<off_t>(flushed_ - synced_), SYNC_FILE_RANGE_WRITE);
        synced_ = flushed_;
    }
#endif
}

// Puts the buffered bytes in the file; a part buffer ends direct transfers.
void TOutputFile::Drain() {
    if (used_ == 0) return;
    if (used_ % kAlign != 0) EndDirect();
    const std::size_t n = used_;
    used_ = 0;
    WriteOut(buffer_.get(), n);
}

void TOutputFile::Write(const void* data, std::size_t size) {
    if (!Open()) Fail("write after close");
    const auto* p = static_cast<const char*>(data);
    size_ += size;
    while (size > 0) {
        const std::size_t n = std::min(size, kBufferSize - used_);
        std::memcpy(buffer_.get() + used_, p, n);
        used_ += n;
        p += n;
        size -= n;
        if (used_ == kBufferSize) Drain();
    }
}

void TOutputFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (!Open()) Fail("write after close");
    Drain();
    EndDirect();
    const auto* p = static_cast<const char*>(data);
    std::uint64_t at = offset;
    for (std::size_t left = size; left > 0;) {
        const ::ssize_t n = ::pwrite(fd_, p, left, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("cannot write");
        p += n;
        at += static_cast<std::uint64_t>(n);
        left -= static_cast<std::size_t>(n);
    }
    if (offset + size > size_) {
        // Appending goes on after the bytes just written.
        size_ = offset + size;
        flushed_ = size_;
        if (::lseek(fd_, static_cast<off_t>(size_), SEEK_SET) < 0) Fail("cannot seek");
    }
}

std::size_t TOutputFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) {
    if (!Open()) Fail("read after close");
    Drain();
    EndDirect();
    auto* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ::ssize_t n = ::pread(fd_, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail("cannot read");
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

void TOutputFile::Flush() {
    if (!Open()) Fail("write after close");
    errno = 0;
    Drain();
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail("cannot write");
}

#endif

void TOutputFile::Commit() {
#ifdef _WIN32
    if (!file_) Fail("commit after close");
    errno = 0;
    if (std::fflush(file_) != 0) Fail("cannot write");
    if (!SyncFile(file_)) Fail("cannot write");
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) {
        int err = errno;
        Discard();
        throw FileError(target_, std::string("cannot write: ") + std::strerror(err));
    }
#else
    if (!Open()) Fail("commit after close");
    Flush();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        int err = errno;
        Discard();
        throw FileError(target_, std::string("cannot write: ") + std::strerror(err));
    }
#endif
    // The target may have been write-protected while the file was written.
    try {
        CheckReplaceable(real_);
    } catch (...) {
        Discard();
        throw;
    }
    if (!ReplaceWith(temp_, real_)) {
        int err = errno;
        Discard();
        throw FileError(target_, std::string("cannot replace: ") + std::strerror(err));
    }
    UnregisterTempFile(slot_);
    slot_ = -1;
    temp_.clear();
}

void TOutputFile::Discard() {
#ifdef _WIN32
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
#else
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    used_ = 0;
#endif
    if (!temp_.empty()) {
        RemoveFile(temp_);
        temp_.clear();
    }
    UnregisterTempFile(slot_);
    slot_ = -1;
}

} // namespace sxfmif
