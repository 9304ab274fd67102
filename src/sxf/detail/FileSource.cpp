#include "sxf/detail/FileSource.h"

#include "util/Error.h"
#include "util/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace sxfmif::detail {

namespace {
constexpr std::int64_t kWindow = 1 << 20;
}

FileSource::FileSource(const std::string& path) : path_(path) {
    std::uint64_t size = 0;
    std::string reason;
    file_ = OpenRegularFile(path, size, reason);
    if (!file_) throw FileError(path, "Ошибка открытия файла (" + reason + ")");
    std::setvbuf(file_, nullptr, _IONBF, 0);
    size_ = static_cast<std::int64_t>(size);
}

FileSource::~FileSource() {
    if (file_) std::fclose(file_);
}

bool FileSource::Fill(std::int64_t offset) {
    // No bigger than the file: small files cost no megabyte each.
    if (buf_.empty()) buf_.resize(static_cast<std::size_t>(std::clamp<std::int64_t>(size_, 1, kWindow)));
    if (!SeekFile(file_, static_cast<std::uint64_t>(offset)))
        throw FileError(path_, std::string("cannot seek: ") + std::strerror(errno));
    bufStart_ = offset;
    bufLen_ = std::fread(buf_.data(), 1, buf_.size(), file_);
    if (bufLen_ == 0 && std::ferror(file_)) throw FileError(path_, std::string("cannot read: ") + std::strerror(errno));
    return bufLen_ > 0;
}

std::size_t FileSource::ReadAt(std::int64_t offset, void* dest, std::size_t n) {
    auto* out = static_cast<std::uint8_t*>(dest);
    std::size_t done = 0;
    while (done < n) {
        std::int64_t at = offset + static_cast<std::int64_t>(done);
        if (at >= size_) break;
        if (at < bufStart_ || at >= bufStart_ + static_cast<std::int64_t>(bufLen_)) {
            std::size_t want = n - done;
            if (want >= static_cast<std::size_t>(kWindow)) {
                // Large reads go straight to the destination.
                if (!SeekFile(file_, static_cast<std::uint64_t>(at)))
                    throw FileError(path_, std::string("cannot seek: ") + std::strerror(errno));
                std::size_t got = std::fread(out + done, 1, want, file_);
                if (got == 0) {
                    if (std::ferror(file_)) throw FileError(path_, std::string("cannot read: ") + std::strerror(errno));
                    break;
                }
                done += got;
                continue;
            }
            if (!Fill(at)) break;
        }
        auto inBuf = static_cast<std::size_t>(at - bufStart_);
        std::size_t take = std::min(n - done, bufLen_ - inBuf);
        std::memcpy(out + done, buf_.data() + inBuf, take);
        done += take;
    }
    return done;
}

} // namespace sxfmif::detail
