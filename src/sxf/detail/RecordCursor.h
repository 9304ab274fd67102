#pragma once
// A moving, bounds-checked cursor over one byte range of an SXF file (a
// record body or part of it). Reads come straight from the file source's
// window: from the bytes in place when the whole range lies in it (given as
// `data`), else piece by piece, so a record is never copied as a whole. A
// read that would pass the end of the range throws RecordEnd: the one way a
// decoder learns that the record ends here.
#include "sxf/detail/FileSource.h"

#include <cstdint>
#include <cstring>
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
    // The same over bytes already in memory: data holds the whole range and
    // stays valid while the cursor is used.
    RecordCursor(FileSource& source, std::int64_t begin, std::uint64_t size, std::int64_t record, const std::uint8_t* data)
        : source_(&source), data_(data), begin_(begin), size_(size), record_(record) {}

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
    void ReadBytes(void* dest, std::size_t n) {
        if (data_) {
            if (!Has(n)) throw RecordEnd{};
            if (n) std::memcpy(dest, data_ + pos_, n);
            pos_ += n;
            return;
        }
        ReadFromSource(dest, n);
    }
    // The next n bytes in place, or nullptr when the range is not in memory
    // (nothing moves then). Throws RecordEnd when fewer than n remain.
    const std::uint8_t* Peek(std::size_t n) const {
        if (!Has(n)) throw RecordEnd{};
        return data_ ? data_ + pos_ : nullptr;
    }
    // Moves past n bytes.
    void Skip(std::uint64_t n) {
        if (!Has(n)) throw RecordEnd{};
        pos_ += n;
    }
    // The part [from, to) of this range as a cursor of its own; to is
    // clamped to the range.
    RecordCursor Window(std::uint64_t from, std::uint64_t to) const;

private:
    void ReadFromSource(void* dest, std::size_t n);
    FileSource* source_;
    const std::uint8_t* data_ = nullptr;
    std::int64_t begin_;
    std::uint64_t size_;
    std::int64_t record_;
    std::uint64_t pos_ = 0;
};

} // namespace sxfmif::detail
