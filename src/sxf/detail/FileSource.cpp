#include "sxf/detail/FileSource.h"

#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/detail/Rings.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#ifdef SXFMIF_HAVE_URING
#include <liburing.h>
#endif

namespace sxfmif::detail {

namespace {
constexpr std::int64_t kWindow = 1 << 20;
// The most of a window's end carried in front of the next one read ahead:
// a record cut by the window's end starts at most this far before it to be
// taken from the window read ahead (a longer one is read again in place).
constexpr std::size_t kCarry = std::size_t{64} << 10;
// Files of fewer windows are read in place: starting the kernel's worker
// costs more than it takes over.
constexpr std::int64_t kAheadFrom = 4 * kWindow;

// The kernel's asynchronous reads are not used under ThreadSanitizer, which
// does not see the memory the ring library maps with its own system calls.
#if defined(__SANITIZE_THREAD__)
constexpr bool kReadAhead = false;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr bool kReadAhead = false;
#else
constexpr bool kReadAhead = true;
#endif
#else
constexpr bool kReadAhead = true;
#endif
} // namespace

FileSource::FileSource(const std::string& path) : path_(path) {
    std::uint64_t size = 0;
    std::string reason;
    file_ = OpenRegularFile(path, size, reason);
    if (!file_) throw FileError(path, "cannot open the SXF file: " + reason);
    std::setvbuf(file_, nullptr, _IONBF, 0);
    size_ = static_cast<std::int64_t>(size);
#ifdef SXFMIF_HAVE_URING
    if (kReadAhead && size_ >= kAheadFrom) ring_ = RingSetup(1);
#endif
}

FileSource::~FileSource() {
    WaitAhead();
#ifdef SXFMIF_HAVE_URING
    if (ring_) RingDestroy(ring_);
#endif
    if (file_) std::fclose(file_);
}

// Hands the read of the window after the current one to the kernel.
void FileSource::StartAhead() {
#ifdef SXFMIF_HAVE_URING
    if (!ring_ || pending_) return;
    const std::int64_t from = bufStart_ + static_cast<std::int64_t>(bufLen_);
    if (bufLen_ == 0 || from >= size_) return;
    if (!ahead_) ahead_ = std::make_unique_for_overwrite<std::uint8_t[]>(kCarry + static_cast<std::size_t>(kWindow));
    io_uring_sqe* sqe = io_uring_get_sqe(ring_);
    if (!sqe) return;
    aheadStart_ = from;
    aheadLen_ = static_cast<std::size_t>(std::min<std::int64_t>(kWindow, size_ - from));
    io_uring_prep_read(sqe, ::fileno(file_), ahead_.get() + kCarry, static_cast<unsigned>(aheadLen_),
                       static_cast<std::uint64_t>(from));
    // Copied by the kernel's worker, not on this thread.
    io_uring_sqe_set_flags(sqe, IOSQE_ASYNC);
    pending_ = RingSubmit(ring_) == 1;
#endif
}

// Waits for the read ahead under way; aheadLen_ is 0 unless it gave all it
// was asked.
void FileSource::WaitAhead() {
#ifdef SXFMIF_HAVE_URING
    if (!pending_) return;
    io_uring_cqe* cqe = nullptr;
    int err = 0;
    do {
        err = io_uring_wait_cqe(ring_, &cqe);
    } while (err == -EINTR);
    pending_ = false;
    if (err < 0) {
        // No completion to be had: the ring is given up, and its buffer with
        // it (the kernel may still write there).
        RingDestroy(ring_);
        ring_ = nullptr;
        (void)ahead_.release();
        aheadLen_ = 0;
        return;
    }
    if (cqe->res != static_cast<std::int32_t>(aheadLen_)) aheadLen_ = 0; // failed or cut short: read in place
    io_uring_cqe_seen(ring_, cqe);
#endif
}

// The window at offset from the one read ahead, when it follows the current
// window and offset lies at most kCarry before it.
bool FileSource::TakeAhead(std::int64_t offset) {
    // The window read ahead always starts where the current one ends.
    if (!pending_) return false;
    const std::int64_t carry = aheadStart_ - offset;
    WaitAhead();
    if (offset < bufStart_ || carry < 0 || carry > static_cast<std::int64_t>(kCarry) || aheadLen_ == 0) return false;
    // Both buffers have room for a carry and a window.
    std::uint8_t* to = ahead_.get() + kCarry - static_cast<std::size_t>(carry);
    std::memcpy(to, data_ + (offset - bufStart_), static_cast<std::size_t>(carry));
    std::swap(buf_, ahead_);
    data_ = to;
    bufStart_ = offset;
    bufLen_ = static_cast<std::size_t>(carry) + aheadLen_;
    return true;
}

bool FileSource::Fill(std::int64_t offset) {
    if (TakeAhead(offset)) {
        StartAhead();
        return true;
    }
    // No bigger than the file: small files cost no megabyte each. A file
    // read ahead has room in front for what is carried over.
    const std::size_t window = static_cast<std::size_t>(std::clamp<std::int64_t>(size_, 1, kWindow));
    const std::size_t front = ring_ ? kCarry : 0;
    if (!buf_ || bufSize_ < front + window) {
        buf_ = std::make_unique_for_overwrite<std::uint8_t[]>(front + window);
        bufSize_ = front + window;
    }
    if (!SeekFile(file_, static_cast<std::uint64_t>(offset)))
        throw FileError(path_, std::string("cannot seek: ") + std::strerror(errno));
    bufStart_ = offset;
    data_ = buf_.get() + front;
    bufLen_ = std::fread(buf_.get() + front, 1, window, file_);
    if (bufLen_ == 0 && std::ferror(file_)) throw FileError(path_, std::string("cannot read: ") + std::strerror(errno));
    StartAhead();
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
        std::memcpy(out + done, data_ + inBuf, take);
        done += take;
    }
    return done;
}

const std::uint8_t* FileSource::Span(std::int64_t offset, std::size_t n) {
    if (offset < 0 || n > static_cast<std::size_t>(kWindow) || offset > size_ ||
        static_cast<std::int64_t>(n) > size_ - offset)
        return nullptr;
    const std::int64_t end = offset + static_cast<std::int64_t>(n);
    if (offset < bufStart_ || end > bufStart_ + static_cast<std::int64_t>(bufLen_)) {
        if (!Fill(offset) || bufLen_ < n) return nullptr;
    }
    return data_ + (offset - bufStart_);
}

} // namespace sxfmif::detail
