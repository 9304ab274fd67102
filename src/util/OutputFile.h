#pragma once
// An output file that appears only when complete: bytes go to a temporary
// file beside the target, and Commit() renames it over the target. A file
// dropped without Commit() is removed and the target stays as it was. A
// write-protected target is refused; a target that is a symbolic link is
// written through (the file it leads to is replaced, beside itself). The
// temporary file is registered for removal by an interrupted run.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace sxfmif {

class TOutputFile {
public:
    explicit TOutputFile(std::string target);
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    void Write(const void* data, std::size_t size);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // Writes at an absolute offset (the bytes must already exist or extend
    // the file); the next Write appends at the end again.
    void WriteAt(std::uint64_t offset, const void* data, std::size_t size);
    // Reads back bytes already written (flushes first).
    std::size_t ReadAt(std::uint64_t offset, void* data, std::size_t size);
    std::uint64_t Size() const { return size_; }
    // Pushes every byte written so far to the disk; a failure (a full disk)
    // throws here, before anything is renamed.
    void Flush();
    // Flushes, closes and renames the temporary file over the target.
    void Commit();
    // Removes the temporary file; the target is untouched.
    void Discard();

    const std::string& Target() const { return target_; }
    const std::string& TempPath() const { return temp_; }

private:
    [[noreturn]] void Fail(const std::string& what);
    std::string target_;
    std::string real_; // the target with links followed
    std::string temp_;
    int slot_ = -1;    // registration of temp_
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> buffer_; // the stream's buffer; outlives file_
    std::uint64_t size_ = 0;
    bool atEnd_ = true;
};

} // namespace sxfmif
