#pragma once
// An output file that appears only when complete: bytes go to a temporary
// file beside the target, and Commit() renames it over the target. A file
// dropped without Commit() is removed and the target stays as it was. A
// write-protected target is refused; a target that is a symbolic link is
// written through (the file it leads to is replaced, beside itself). The
// temporary file is registered for removal by an interrupted run. The
// target's folder is held open while the file is written: renamed or moved
// meanwhile, it gets the output (or, on failure, loses the temporary file)
// where it now is.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct io_uring;

namespace sxfmif {

class TFolderOf;

class TOutputFile {
public:
    explicit TOutputFile(std::string target);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    void Write(const void* data, std::size_t size);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // Room for at least `least` bytes at the end of the file, to be written
    // in place; Took(n) then appends the first n of them. Nothing else may be
    // written in between. Saves a copy of text made piece by piece.
    std::span<char> Room(std::size_t least);
    void Took(std::size_t n);
    // Writes at an absolute offset (the bytes must already exist or extend
    // the file); the next Write appends at the end again.
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size);
    // Reads back bytes already written (flushes first).
    std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size);
    std::uint64_t Size() const { return size_; }
    // Pushes every byte written so far to the disk; a failure (a full disk)
    // throws here, before anything is renamed. Nothing written since the
    // last Flush asks the disk for nothing.
    void Flush();
    // Flushes, closes and renames the temporary file over the target.
    void Commit();
    // Removes the temporary file; the target is untouched.
    void Discard();

    const std::string& Target() const { return target_; }

private:
    [[noreturn]] void Fail(const std::string& what);
    std::unique_ptr<char[]> spill_; // room where a block has too little
    std::size_t spillSize_ = 0;
    bool spilled_ = false;          // the last room given was spill_
    std::string target_;
    std::string real_; // the target with links followed
    std::string temp_;
    std::unique_ptr<TFolderOf> folder_; // where temp_ and real_ are, held while the file is written
    int slot_ = -1;    // registration of temp_
    std::uint64_t size_ = 0;
    bool synced_ = false; // on the disk as it is: nothing written since the last Flush
#ifdef _WIN32
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_; // the stream's buffer; outlives file_
    bool atEnd_ = true;
#else
    // Appended bytes collect in blocks of our own, aligned for direct
    // transfers. A full block goes to the file as a whole: where the system
    // takes direct asynchronous writes, it is handed to the disk and the next
    // block fills while it is written; elsewhere it is written through the
    // page cache, with the writeback started as the file grows.
    struct TFreeAligned {
        void operator()(char* p) const;
    };
    struct TBlock {
        std::unique_ptr<char, TFreeAligned> Data;
        std::size_t Used = 0;
        bool InFlight = false;
    };
    static constexpr std::size_t kBlocks = 4;
    bool Open() const { return fd_ >= 0; }
    TBlock& Current() { return blocks_[current_]; }
    void Allocate(TBlock& block);
    void Submit();
    void WriteOut(const char* data, std::size_t size, std::uint64_t offset);
    void Reserve(std::uint64_t end);
    void Reap(long least);
    void WaitAll();
    void WaitQuietly();
    void Drain();
    void EndDirect();
    void CutReserve();
    int fd_ = -1;
    TBlock blocks_[kBlocks];
    std::uint64_t offsets_[kBlocks] = {}; // where each block in flight goes
    std::size_t current_ = 0;   // the block being filled
    std::uint64_t flushed_ = 0; // bytes handed to the file (written or being written)
    std::uint64_t started_ = 0; // bytes whose writeback has been started
    std::uint64_t reserved_ = 0; // the file's length as set aside ahead of the writes
    bool direct_ = false;       // blocks bypass the page cache, written asynchronously
    bool reserve_ = true;       // the file system sets space aside on request
    io_uring* ring_ = nullptr;  // the asynchronous writes, nullptr for none
    int inFlight_ = 0;
#endif
};

} // namespace sxfmif
