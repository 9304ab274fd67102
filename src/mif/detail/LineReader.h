#pragma once
// Reads a text file line by line without holding it whole. Lines end at
// CR LF, a lone LF or a lone CR; a line break at the very end adds no empty
// line; a zero byte ends the text.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace sxfmif::detail {

class TLineReader {
public:
    // Throws FileError when the file cannot be opened.
    explicit TLineReader(const std::string& path);
    ~TLineReader();
    TLineReader(const TLineReader&) = delete;
    TLineReader& operator=(const TLineReader&) = delete;

    // The next line without its line break; false at the end of the text.
    bool Next(std::string& line);
    // 1-based number of the line Next returned last (0 before the first).
    std::int64_t LineNumber() const { return line_; }
    // Bytes of the file taken so far, and the file's size.
    std::uint64_t Consumed() const { return consumed_; }
    std::uint64_t Size() const { return size_; }
    const std::string& Path() const { return path_; }

private:
    bool Fill();
    std::string path_;
    std::FILE* file_ = nullptr;
    std::vector<char> buf_;
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    std::uint64_t consumed_ = 0;
    std::uint64_t size_ = 0;
    std::int64_t line_ = 0;
    bool ended_ = false;
};

} // namespace sxfmif::detail
