#pragma once
// A text file read byte by byte through a fixed buffer, so that memory does
// not grow with the file or with the length of its lines.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace sxfmif::detail {

// The bytes read from the file at a time: the read window.
inline constexpr std::size_t kTextWindow = 1 << 16;

// The bytes of the line break at p, which holds CR or LF: LF, CR LF,
// CR CR LF or a lone CR; 0 when the bytes that tell which are not all
// before end.
inline std::size_t LineBreakLength(const char* p, const char* end) {
    if (*p == '\n') return 1;
    if (p + 1 == end) return 0;
    if (p[1] == '\n') return 2;
    if (p[1] != '\r') return 1;
    if (p + 2 == end) return 0;
    return p[2] == '\n' ? 3 : 1;
}

class TTextSource {
public:
    // Throws FileError when the file cannot be opened or is not a regular file.
    explicit TTextSource(const std::string& path);
    ~TTextSource();
    TTextSource(const TTextSource&) = delete;
    TTextSource& operator=(const TTextSource&) = delete;

    // The next byte without taking it; -1 at the end of the file.
    int Peek() {
        if (pos_ == len_ && !Fill()) return -1;
        return static_cast<unsigned char>(buf_[pos_]);
    }
    // Takes the next byte; -1 at the end of the file.
    int Get() {
        const int c = Peek();
        if (c >= 0) {
            ++pos_;
            ++consumed_;
        }
        return c;
    }
    // The byte after the next one, neither taken; -1 when the text ends
    // before it.
    int PeekSecond();
    // The bytes already buffered after the next one taken (possibly none),
    // valid until the next Peek or Get; Skip takes n of them.
    std::string_view Buffered() const { return std::string_view(buf_.data() + pos_, len_ - pos_); }
    void Skip(std::size_t n) {
        pos_ += n;
        consumed_ += n;
    }
    // Bytes taken so far, and the file's size when it was opened.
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
    bool ended_ = false;
};

} // namespace sxfmif::detail
