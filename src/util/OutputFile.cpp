#include "util/OutputFile.h"

#include "util/Error.h"
#include "util/FileSystem.h"

#include <cerrno>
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
std::FILE* CreateNew(const std::string& name, int& err) {
    // The permissions a plain create would give.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        err = errno;
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "w+b");
    if (!f) {
        err = errno;
        ::close(fd);
        ::unlink(name.c_str());
    }
    return f;
}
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
#ifndef _WIN32
    // An existing target keeps its permissions.
    struct stat st {};
    if (::stat(real_.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::fchmod(::fileno(file_), st.st_mode & 07777);
#endif
    // A buffer of our own: given none, the C library ignores the size asked
    // for and writes in blocks of a few kilobytes.
    buffer_ = std::make_unique<char[]>(kBufferSize);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
}

TOutputFile::~TOutputFile() { Discard(); }

void TOutputFile::Fail(const std::string& what) {
    int err = errno;
    Discard();
    throw FileError(target_, what + (err ? std::string(": ") + std::strerror(err) : std::string()));
}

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

void TOutputFile::Commit() {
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
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        RemoveFile(temp_);
        temp_.clear();
    }
    UnregisterTempFile(slot_);
    slot_ = -1;
}

} // namespace sxfmif
