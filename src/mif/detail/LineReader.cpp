/*
 * Cuts a file into lines through a 64 KiB window, refilled when used up, so a line may span
 * several refills. Next scans from pos_ to len_ and calls Fill once the two meet. Fill sets ended_
 * at the end of the file, Next at a zero byte, and nothing is read after that.
 */
#include "mif/detail/LineReader.h"

#include "util/Error.h"
#include "util/FileSystem.h"

#include <cerrno>
#include <cstring>

namespace sxfmif::detail {

namespace {
constexpr std::size_t kChunk = 1 << 16;
}

TLineReader::TLineReader(const std::string& path) : path_(path) {
    std::string reason;
    file_ = OpenRegularFile(path, size_, reason);
    if (!file_) throw FileError(path, "cannot open: " + reason);
    // buf_ already does the buffering, so stdio needs none of its own.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    buf_.resize(kChunk);
}

TLineReader::~TLineReader() {
    if (file_) std::fclose(file_);
}

bool TLineReader::Fill() {
    if (ended_) return false;
    pos_ = 0;
    len_ = std::fread(buf_.data(), 1, buf_.size(), file_);
    // Fill runs only on a used-up window, so consumed_ here counts every byte read before.
    if (len_ == 0) {
        if (std::ferror(file_)) throw FileError(path_, std::string("cannot read: ") + std::strerror(errno));
        // Fewer bytes than the file held when it was opened: it was cut
        // short while being read.
        if (consumed_ < size_) throw FileError(path_, "the file shrank while it was read");
        ended_ = true;
        return false;
    }
    return true;
}

bool TLineReader::Next(std::string& line) {
    line.clear();
    bool any = false;
    for (;;) {
        if (pos_ == len_ && !Fill()) break;
        const char* begin = buf_.data() + pos_;
        const char* end = buf_.data() + len_;
        const char* p = begin;
        while (p != end && *p != '\n' && *p != '\r' && *p != '\0') ++p;
        line.append(begin, static_cast<std::size_t>(p - begin));
        consumed_ += static_cast<std::uint64_t>(p - begin);
        pos_ += static_cast<std::size_t>(p - begin);
        any = any || p != begin;
        if (p == end) continue;
        if (*p == '\0') {
            // With the window emptied too, every later call returns false.
            ended_ = true;
            len_ = pos_;
            consumed_ = size_;
            break;
        }
        // A line break: CR LF counts as one.
        const char brk = *p;
        ++pos_;
        ++consumed_;
        if (brk == '\r') {
            // The LF of a CR LF may be the first byte of the next window.
            if (pos_ == len_) Fill();
            if (pos_ < len_ && buf_[pos_] == '\n') {
                ++pos_;
                ++consumed_;
            }
        }
        ++line_;
        return true;
    }
    // After "a\n" nothing is left, so no second line is returned.
    if (!any) return false;
    ++line_;
    return true;
}

} // namespace sxfmif::detail
