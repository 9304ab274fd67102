#pragma once
// A bounds-checked view over bytes. Every read checks that the bytes are
// there; nothing is ever cast onto the underlying memory.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <type_traits>

namespace sxfmif::detail {

static_assert(std::endian::native == std::endian::little,
              "file layouts are little-endian; a big-endian host needs byte swapping here");

class ByteCursor {
public:
    ByteCursor() = default;
    ByteCursor(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit ByteCursor(std::span<const std::uint8_t> bytes) : data_(bytes.data()), size_(bytes.size()) {}

    std::size_t Size() const { return size_; }
    std::size_t Pos() const { return pos_; }
    std::size_t Remaining() const { return size_ - pos_; }
    bool Has(std::size_t n) const { return n <= size_ - pos_; }
    bool HasAt(std::size_t offset, std::size_t n) const { return offset <= size_ && n <= size_ - offset; }
    void Seek(std::size_t pos) { pos_ = pos <= size_ ? pos : size_; }
    bool Skip(std::size_t n) {
        if (!Has(n)) return false;
        pos_ += n;
        return true;
    }
    const std::uint8_t* Data() const { return data_; }

    // Reads a trivially copyable value at an absolute offset; nullopt when the
    // bytes are not all there.
    template <class T>
    std::optional<T> PeekAt(std::size_t offset) const {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!HasAt(offset, sizeof(T))) return std::nullopt;
        T v;
        std::memcpy(&v, data_ + offset, sizeof(T));
        return v;
    }
    template <class T>
    std::optional<T> Read() {
        auto v = PeekAt<T>(pos_);
        if (v) pos_ += sizeof(T);
        return v;
    }
    // Copies n bytes into dest; false (and nothing copied) when they are not there.
    bool ReadBytes(void* dest, std::size_t n) {
        if (!Has(n)) return false;
        if (n) std::memcpy(dest, data_ + pos_, n);
        pos_ += n;
        return true;
    }

private:
    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
};

} // namespace sxfmif::detail
