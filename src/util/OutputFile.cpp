#include "util/OutputFile.h"

#include "util/Error.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sxfmif {

namespace {
constexpr std::size_t kBufferSize = 1 << 20;
}

TOutputFile::TOutputFile(std::string target) : target_(std::move(target)) {
    if (target_.empty()) throw FileError("(empty name)", "no output file name given");
    std::string pattern = target_ + ".tmp-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) throw FileError(target_, std::string("cannot create: ") + std::strerror(errno));
    temp_.assign(name.data());
    // Give the file the permissions a plain create would (mkstemp uses 0600).
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file_ = ::fdopen(fd, "w+b");
    if (!file_) {
        int err = errno;
        ::close(fd);
        ::unlink(temp_.c_str());
        throw FileError(target_, std::string("cannot create: ") + std::strerror(err));
    }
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
    if (::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) Fail("cannot seek");
    atEnd_ = false;
    if (size && std::fwrite(data, 1, size, file_) != size) Fail("cannot write");
    if (offset + size > size_) size_ = offset + size;
}

std::size_t TOutputFile::ReadAt(std::uint64_t offset, void* data, std::size_t size) {
    if (!file_) Fail("read after close");
    if (std::fflush(file_) != 0) Fail("cannot write");
    if (::fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) Fail("cannot seek");
    atEnd_ = false;
    return std::fread(data, 1, size, file_);
}

void TOutputFile::Flush() {
    if (!file_) Fail("write after close");
    errno = 0;
    if (std::fflush(file_) != 0) Fail("cannot write");
    if (::fsync(::fileno(file_)) != 0 && errno != EINVAL && errno != EROFS) Fail("cannot write");
}

void TOutputFile::Commit() {
    if (!file_) Fail("commit after close");
    errno = 0;
    if (std::fflush(file_) != 0) Fail("cannot write");
    if (::fsync(::fileno(file_)) != 0 && errno != EINVAL && errno != EROFS) Fail("cannot write");
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) {
        int err = errno;
        ::unlink(temp_.c_str());
        temp_.clear();
        throw FileError(target_, std::string("cannot write: ") + std::strerror(err));
    }
    if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
        int err = errno;
        ::unlink(temp_.c_str());
        temp_.clear();
        throw FileError(target_, std::string("cannot replace: ") + std::strerror(err));
    }
    temp_.clear();
}

void TOutputFile::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
}

} // namespace sxfmif
