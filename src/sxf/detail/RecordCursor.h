#pragma once
// A moving, bounds-checked cursor over one byte range of an SXF file (a
// record body or part of it). Reads come straight from the file source's
// window, so a record is never held in memory as a whole. A read that would
// pass the end of the range throws RecordEnd: the one way a decoder learns
// that the record ends here.
#include "sxf/detail/FileSource.h"

#include <cstdint>
#include <string>
#include <type_traits>

namespace sxfmif::detail {

// The record ended before what its counts promised.
struct RecordEnd {};

class RecordCursor {
public:
    // The range [begin, begin + size) of the source, which must lie within
    // the file; record is the 1-based record number used in errors.
    RecordCursor(FileSource& source, std::int64_t begin, std::uint64_t size, std::int64_t record)
        : source_(&source), begin_(begin), size_(size), record_(record) {}

    std::uint64_t Pos() const { return pos_; }
    std::uint64_t Size() const { return size_; }
    std::uint64_t Remaining() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ >= size_; }
    bool Has(std::uint64_t n) const { return n <= size_ - pos_; }

    template <class T>
    T Read() {
        static_assert(std::is_trivially_copyable_v<T>);
        T v;
        ReadBytes(&v, sizeof(T));
        return v;
    }
    // Copies n bytes and moves past them.
    void ReadBytes(void* dest, std::size_t n);
    // Moves past n bytes.
    void Skip(std::uint64_t n) {
        if (!Has(n)) throw RecordEnd{};
        pos_ += n;
    }
    // The part [from, to) of this range as a cursor of its own; to is
    // clamped to the range.
    RecordCursor Window(std::uint64_t from, std::uint64_t to) const;

private:
    FileSource* source_;
    std::int64_t begin_;
    std::uint64_t size_;
    std::int64_t record_;
    std::uint64_t pos_ = 0;
};

} // namespace sxfmif::detail
