#pragma once
// Buffered random-access reading of a file: sequential reads cost one
// system call per megabyte, a seek within the buffered window costs none.
// Where the system offers the kernel's asynchronous reads (io_uring), a file
// of several windows is read ahead: while one window is decoded, the next
// one is copied from the page cache by the kernel's own worker, on another
// core where there is one.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

struct io_uring;

namespace sxfmif::detail {

class FileSource {
public:
    // Throws FileError when the file cannot be opened.
    explicit FileSource(const std::string& path);
    ~FileSource();
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    std::int64_t Size() const { return size_; }
    const std::string& Path() const { return path_; }
    // Copies up to n bytes from offset; returns how many were there.
    std::size_t ReadAt(std::int64_t offset, void* dest, std::size_t n);
    // The bytes [offset, offset + n) where they lie in the window, read
    // into it first when they do not: valid until the next read. nullptr
    // when they do not fit the window or pass the end of the file (ReadAt
    // then gives them piece by piece).
    const std::uint8_t* Span(std::int64_t offset, std::size_t n);

private:
    bool Fill(std::int64_t offset);
    bool TakeAhead(std::int64_t offset);
    void StartAhead();
    void WaitAhead();
    std::string path_;
    std::FILE* file_ = nullptr;
    std::int64_t size_ = 0;
    // Where a file is read ahead, a window's bytes stand kCarry bytes into
    // their buffer, and the bytes carried over from the window before (the
    // start of a record it cut) just in front of them.
    std::unique_ptr<std::uint8_t[]> buf_;
    std::size_t bufSize_ = 0;
    const std::uint8_t* data_ = nullptr; // the window's first byte
    std::int64_t bufStart_ = 0;
    std::size_t bufLen_ = 0;
    // The window being read ahead: [aheadStart_, + aheadLen_) into ahead_.
    io_uring* ring_ = nullptr;
    std::unique_ptr<std::uint8_t[]> ahead_;
    std::int64_t aheadStart_ = 0;
    std::size_t aheadLen_ = 0;
    bool pending_ = false;
};

} // namespace sxfmif::detail
