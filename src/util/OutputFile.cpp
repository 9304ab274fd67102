#include "util/OutputFile.h"

#include "util/Error.h"
#include "util/FileSystem.h"
#include "util/Interrupt.h"
#include "util/detail/Rings.h"

#include <algorithm>
#include <memory>
#include <cerrno>
#include <new>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef SXFMIF_HAVE_URING
#include <liburing.h>
#endif
#endif

namespace sxfmif {

namespace {

std::uint32_t RandomBits() {
    thread_local std::mt19937 engine{std::random_device{}()};
    return static_cast<std::uint32_t>(engine());
}

#ifdef _WIN32
constexpr std::size_t kBufferSize = 1 << 20;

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
int CreateNew(const TFolderOf& folder, const std::string& name, int& err) {
    // The permissions a plain create would give.
    const int fd = folder.Open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) err = errno;
    return fd;
}

constexpr std::size_t kAlign = 4096;
constexpr std::size_t kBlockSize = std::size_t{512} << 10;
// Writeback of the bytes written is started every so many bytes, so that
// little is left to wait for when the file is synced at the end.
constexpr std::uint64_t kWritebackStep = std::uint64_t{8} << 20;
// Direct writes go to space set aside this much at a time: a write that
// made the file longer would have to finish before the next one starts.
constexpr std::uint64_t kReserveStep = std::uint64_t{32} << 20;

#endif

// Renames from over to, replacing it; false with errno on failure.
bool ReplaceWith([[maybe_unused]] const TFolderOf& folder, const std::string& from, const std::string& to) {
#ifdef _WIN32
    if (::MoveFileExW(Wide(from).c_str(), Wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    errno = ::GetLastError() == ERROR_ACCESS_DENIED ? EACCES : EIO;
    return false;
#else
    return folder.Rename(from, to) == 0;
#endif
}
} // namespace

TOutputFile::TOutputFile(std::string target) : target_(std::move(target)) {
    if (target_.empty()) throw FileError("(empty name)", "no output file name given");
    // A link is written through: the file it leads to is replaced, the link stays.
    real_ = ResolveTarget(target_);
    CheckReplaceable(real_);
    folder_ = std::make_unique<TFolderOf>(real_);
    int err = 0;
    // The name is registered before the file is made, and the two are
    // uninterrupted: an interrupted run (on any thread) then finds every
    // file it has made, and makes none after it has removed them.
#ifdef _WIN32
    const auto made = [this] { return file_ != nullptr; };
#else
    const auto made = [this] { return fd_ >= 0; };
#endif
    {
        TUninterrupted making;
        for (int attempt = 0; attempt < 100 && !made(); ++attempt) {
            temp_ = SiblingName(real_, "tmp", RandomBits());
            err = 0;
            slot_ = RegisterTempFile(temp_, folder_.get());
#ifdef _WIN32
            file_ = CreateNew(temp_, err);
#else
            fd_ = CreateNew(*folder_, temp_, err);
#endif
            if (made()) break;
            UnregisterTempFile(slot_);
            slot_ = -1;
            if (err != EEXIST) break;
        }
    }
    if (!made()) {
        temp_.clear();
        throw FileError(target_, std::string("cannot create: ") + std::strerror(err ? err : EEXIST));
    }
#ifdef _WIN32
    // A buffer of our own: given none, the C library ignores the size asked
    // for and writes in blocks of a few kilobytes.
    buffer_ = std::make_unique<char[]>(kBufferSize);
    std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
#else
    // An existing target keeps its permissions.
    struct stat st {};
    if (folder_->Stat(real_, st) == 0 && S_ISREG(st.st_mode)) ::fchmod(fd_, st.st_mode & 07777);
    Allocate(blocks_[0]);
#if defined(SXFMIF_HAVE_URING) && defined(O_DIRECT)
    // Whole blocks go from our memory to the disk without a copy in the page
    // cache, while the next block fills; where the system or the file system
    // takes no such writes, they take the plain way.
    if ((ring_ = detail::RingSetup(kBlocks)) != nullptr) {
        const int flags = ::fcntl(fd_, F_GETFL);
        direct_ = flags >= 0 && ::fcntl(fd_, F_SETFL, flags | O_DIRECT) == 0;
        if (!direct_) {
            detail::RingDestroy(ring_);
            ring_ = nullptr;
        }
    }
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
    synced_ = false;
    if (size && std::fwrite(data, 1, size, file_) != size) Fail("cannot write");
    size_ += size;
}

void TOutputFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (!file_) Fail("write after close");
    if (!SeekFile(file_, offset)) Fail("cannot seek");
    atEnd_ = false;
    synced_ = false;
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
    if (synced_) return;
    errno = 0;
    if (std::fflush(file_) != 0) Fail("cannot write");
    if (!SyncFile(file_)) Fail("cannot write");
    synced_ = true;
}

#else
namespace {

// Blocks of the files closed in this thread, kept for its next files (two
// files' worth): fresh memory costs a page fault for each of its pages, and
// the allocator of a worker thread hands freed blocks back to the system at
// once, so a batch would pay that for every file.
struct TBlockPool {
    static constexpr std::size_t kMost = 8;
    std::vector<char*> Free;
    TBlockPool() {
        try {
            Free.reserve(kMost);
        } catch (const std::bad_alloc&) {
            // no room kept: blocks are freed as they come
        }
    }
    ~TBlockPool() {
        for (char* p : Free) std::free(p);
    }
    TBlockPool(const TBlockPool&) = delete;
    TBlockPool& operator=(const TBlockPool&) = delete;
};
thread_local TBlockPool blockPool;

} // namespace

void TOutputFile::TFreeAligned::operator()(char* p) const {
    auto& free = blockPool.Free;
    if (p && free.size() < free.capacity() && free.size() < TBlockPool::kMost) free.push_back(p);
    else std::free(p);
}

void TOutputFile::Allocate(TBlock& block) {
    if (block.Data) return;
    if (!blockPool.Free.empty()) {
        block.Data.reset(blockPool.Free.back());
        blockPool.Free.pop_back();
        return;
    }
    block.Data.reset(static_cast<char*>(std::aligned_alloc(kAlign, kBlockSize)));
    if (!block.Data) {
        Discard();
        throw std::bad_alloc();
    }
}

// Writes data at offset through the page cache, waiting for it.
void TOutputFile::WriteOut(const char* data, std::size_t size, std::uint64_t offset) {
    while (size > 0) {
        const ::ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("cannot write");
        }
        if (n == 0) {
            errno = ENOSPC;
            Fail("cannot write");
        }
        data += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
}

// Sets the file's length ahead to cover end, so that direct writes below it
// need not wait for one another. A file system that cannot is not asked again.
void TOutputFile::Reserve(std::uint64_t end) {
#ifdef __linux__
    if (!reserve_ || end <= reserved_) return;
    const std::uint64_t to = std::max(end, reserved_ + kReserveStep);
    if (::fallocate(fd_, 0, static_cast<off_t>(reserved_), static_cast<off_t>(to - reserved_)) == 0) reserved_ = to;
    else reserve_ = false;
#else
    (void)end;
#endif
}

// Takes the finished writes, at least `least` of them (waiting for them).
// A write the file system refused as direct, or finished only in part, is
// written again the plain way.
void TOutputFile::Reap(long least) {
#ifdef SXFMIF_HAVE_URING
    while (inFlight_ > 0 && least > 0) {
        io_uring_cqe* cqe = nullptr;
        const int err = io_uring_wait_cqe(ring_, &cqe);
        if (err == -EINTR) continue;
        if (err < 0) {
            errno = -err;
            Fail("cannot write");
        }
        // Every finished write is accounted for before any is acted on:
        // acting may wait for the writes still under way.
        struct TDone {
            std::size_t Index;
            std::int64_t Res;
        } done[kBlocks];
        std::size_t got = 0;
        while (cqe && got < kBlocks) {
            done[got++] = {static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(io_uring_cqe_get_data(cqe))), cqe->res};
            io_uring_cqe_seen(ring_, cqe);
            cqe = nullptr;
            if (io_uring_peek_cqe(ring_, &cqe) != 0) cqe = nullptr;
        }
        for (std::size_t i = 0; i < got; ++i) {
            blocks_[done[i].Index].InFlight = false;
            --inFlight_;
        }
        for (std::size_t i = 0; i < got; ++i) {
            TBlock& block = blocks_[done[i].Index];
            const std::int64_t res = done[i].Res;
            if (res == static_cast<std::int64_t>(block.Used)) {
                block.Used = 0;
                continue;
            }
            if (res < 0 && res != -EINVAL) {
                errno = static_cast<int>(-res);
                Fail("cannot write");
            }
            // Refused as a direct write, or cut short: the rest the plain way.
            const std::size_t written = res > 0 ? static_cast<std::size_t>(res) : 0;
            EndDirect();
            WriteOut(block.Data.get() + written, block.Used - written, offsets_[done[i].Index] + written);
            block.Used = 0;
        }
        least -= static_cast<long>(got);
    }
#else
    (void)least;
#endif
}

void TOutputFile::WaitAll() { Reap(inFlight_); }

// Waits for the writes under way, whatever their outcome (a file being
// dropped).
void TOutputFile::WaitQuietly() {
#ifdef SXFMIF_HAVE_URING
    while (inFlight_ > 0) {
        io_uring_cqe* cqe = nullptr;
        const int err = io_uring_wait_cqe(ring_, &cqe);
        if (err == -EINTR) continue;
        if (err < 0) break;
        blocks_[reinterpret_cast<std::uintptr_t>(io_uring_cqe_get_data(cqe))].InFlight = false;
        io_uring_cqe_seen(ring_, cqe);
        --inFlight_;
    }
#endif
}

// Hands the current block to the file and moves to the next one.
void TOutputFile::Submit() {
    TBlock& block = Current();
    const std::uint64_t offset = flushed_;
    flushed_ += block.Used;
#ifdef SXFMIF_HAVE_URING
    if (direct_ && block.Used % kAlign == 0) {
        Reserve(flushed_);
        if (io_uring_sqe* sqe = io_uring_get_sqe(ring_)) {
            io_uring_prep_write(sqe, fd_, block.Data.get(), static_cast<unsigned>(block.Used), offset);
            io_uring_sqe_set_data(sqe, reinterpret_cast<void*>(static_cast<std::uintptr_t>(current_)));
            if (detail::RingSubmit(ring_) == 1) {
                block.InFlight = true;
                ++inFlight_;
                offsets_[current_] = offset;
                current_ = (current_ + 1) % kBlocks;
                TBlock& next = Current();
                while (next.InFlight) Reap(1);
                Allocate(next);
                return;
            }
        }
        EndDirect();
    }
#endif
    if (direct_) EndDirect();
    WriteOut(block.Data.get(), block.Used, offset);
    block.Used = 0;
#ifdef __linux__
    if (flushed_ - started_ >= kWritebackStep) {
        ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(flushed_ - started_), SYNC_FILE_RANGE_WRITE);
        started_ = flushed_;
    }
#endif
}

// Ends direct writing: waits for the writes under way, trims the space set
// aside to the bytes written, and lets later writes take the page cache.
void TOutputFile::EndDirect() {
    if (!direct_) return;
    direct_ = false;
    WaitAll();
#ifdef O_DIRECT
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
#endif
    CutReserve();
}

// Cuts the space set aside past the bytes handed to the file.
void TOutputFile::CutReserve() {
    if (reserved_ <= flushed_) return;
    if (::ftruncate(fd_, static_cast<off_t>(flushed_)) != 0) Fail("cannot write");
    reserved_ = flushed_;
}

// Puts every appended byte in the file and waits until all are written.
void TOutputFile::Drain() {
    if (Current().Used > 0) Submit();
    WaitAll();
    CutReserve();
}

void TOutputFile::Write(const void* data, std::size_t size) {
    if (!Open()) Fail("write after close");
    const auto* p = static_cast<const char*>(data);
    synced_ = false;
    size_ += size;
    while (size > 0) {
        TBlock& block = Current();
        const std::size_t n = std::min(size, kBlockSize - block.Used);
        std::memcpy(block.Data.get() + block.Used, p, n);
        block.Used += n;
        p += n;
        size -= n;
        if (block.Used == kBlockSize) Submit();
    }
}

void TOutputFile::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    if (!Open()) Fail("write after close");
    Drain();
    EndDirect();
    synced_ = false;
    WriteOut(static_cast<const char*>(data), size, offset);
    if (offset + size > size_) {
        // Appending goes on after the bytes just written.
        size_ = offset + size;
        flushed_ = size_;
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
    if (synced_) return;
    errno = 0;
    Drain();
    if (::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail("cannot write");
    synced_ = true;
}

#endif

// Room in the current block where it has enough, else in a spill area whose
// bytes are then written as any others.
std::span<char> TOutputFile::Room(std::size_t least) {
#ifdef _WIN32
    if (!file_) Fail("write after close");
#else
    if (!Open()) Fail("write after close");
    TBlock& block = Current();
    if (kBlockSize - block.Used >= least) {
        spilled_ = false;
        return {block.Data.get() + block.Used, kBlockSize - block.Used};
    }
#endif
    if (spillSize_ < least) {
        spill_ = std::make_unique<char[]>(least);
        spillSize_ = least;
    }
    spilled_ = true;
    return {spill_.get(), spillSize_};
}

void TOutputFile::Took(std::size_t n) {
    if (spilled_) {
        spilled_ = false;
        Write(spill_.get(), n);
        return;
    }
#ifndef _WIN32
    TBlock& block = Current();
    block.Used += n;
    size_ += n;
    synced_ = false;
    if (block.Used == kBlockSize) Submit();
#endif
}

void TOutputFile::Commit() {
#ifdef _WIN32
    if (!file_) Fail("commit after close");
    Flush();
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
#ifdef SXFMIF_HAVE_URING
    if (ring_) detail::RingDestroy(ring_);
    ring_ = nullptr;
#endif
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
    if (!ReplaceWith(*folder_, temp_, real_)) {
        int err = errno;
        Discard();
        throw FileError(target_, std::string("cannot replace: ") + std::strerror(err));
    }
    UnregisterTempFile(slot_);
    slot_ = -1;
    temp_.clear();
    folder_.reset();
}

void TOutputFile::Discard() {
#ifdef _WIN32
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
#else
#ifdef SXFMIF_HAVE_URING
    // The writes under way finish before their blocks may go.
    if (ring_) {
        WaitQuietly();
        detail::RingDestroy(ring_);
    }
    ring_ = nullptr;
#endif
    inFlight_ = 0;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    for (auto& block : blocks_) {
        block.Used = 0;
        block.InFlight = false;
    }
#endif
    if (!temp_.empty()) {
#ifdef _WIN32
        RemoveFile(temp_);
#else
        if (folder_) folder_->Remove(temp_);
        else RemoveFile(temp_);
#endif
        temp_.clear();
    }
    UnregisterTempFile(slot_);
    slot_ = -1;
    folder_.reset();
}

} // namespace sxfmif
