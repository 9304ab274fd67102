#pragma once
// Buffered random-access reading of a file: sequential reads cost one
// system call per megabyte, a seek within the buffered window costs none.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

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

private:
    bool Fill(std::int64_t offset);
    std::string path_;
    std::FILE* file_ = nullptr;
    std::int64_t size_ = 0;
    std::vector<std::uint8_t> buf_;
    std::int64_t bufStart_ = 0;
    std::size_t bufLen_ = 0;
};

} // namespace sxfmif::detail
