#include "mif/detail/TextSource.h"

#include "util/Error.h"
#include "util/FileSystem.h"

#include <cerrno>
#include <cstring>

namespace sxfmif::detail {

TTextSource::TTextSource(const std::string& path) : path_(path) {
    std::string reason;
    file_ = OpenRegularFile(path, size_, reason);
    if (!file_) throw FileError(path, "cannot open: " + reason);
    std::setvbuf(file_, nullptr, _IONBF, 0);
    buf_.resize(kTextWindow);
}

TTextSource::~TTextSource() {
    if (file_) std::fclose(file_);
}

bool TTextSource::Fill() {
    if (ended_) return false;
    pos_ = 0;
    len_ = std::fread(buf_.data(), 1, buf_.size(), file_);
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

int TTextSource::PeekSecond() {
    if (Peek() < 0) return -1;
    if (pos_ + 1 < len_) return static_cast<unsigned char>(buf_[pos_ + 1]);
    // The next byte is the last of the window: it moves to the front, and
    // the window fills on after it.
    if (ended_) return -1;
    buf_[0] = buf_[pos_];
    pos_ = 0;
    const std::size_t got = std::fread(buf_.data() + 1, 1, buf_.size() - 1, file_);
    len_ = 1 + got;
    if (got == 0) {
        if (std::ferror(file_)) throw FileError(path_, std::string("cannot read: ") + std::strerror(errno));
        if (consumed_ + 1 < size_) throw FileError(path_, "the file shrank while it was read");
        ended_ = true;
        return -1;
    }
    return static_cast<unsigned char>(buf_[1]);
}

} // namespace sxfmif::detail
