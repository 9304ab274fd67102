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

} // namespace sxfmif::detail
