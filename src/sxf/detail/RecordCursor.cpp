/*
 * Turns range-relative positions into file offsets, both to copy bytes out and to cut a sub-range
 * with its own position.
 */
#include "sxf/detail/RecordCursor.h"

#include "util/Error.h"

#include <algorithm>

namespace sxfmif::detail {

void RecordCursor::ReadBytes(void* dest, std::size_t n) {
    if (!Has(n)) throw RecordEnd{};
    const std::int64_t at = begin_ + static_cast<std::int64_t>(pos_);
    if (n && source_->ReadAt(at, dest, n) != n)
        throw SxfFormatError(source_->Path(), at, record_, "the file shrank while it was read");
    // Advances only after a full read, so a throw leaves the position unchanged.
    pos_ += n;
}

RecordCursor RecordCursor::Window(std::uint64_t from, std::uint64_t to) const {
    from = std::min(from, size_);
    to = std::clamp(to, from, size_);
    return RecordCursor(*source_, begin_ + static_cast<std::int64_t>(from), to - from, record_);
}

} // namespace sxfmif::detail
