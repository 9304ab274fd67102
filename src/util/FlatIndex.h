#pragma once
// A hash index of keys to 32-bit values in two flat arrays: the keys with
// their values in the order they came, and open-addressed slots of a part
// of the hash and the key's place. A million keys are put in without a
// million allocations and looked up without following a chain of nodes;
// the index is made once and then only read.
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace sxfmif {

// The hashes the index takes: text by the standard library's hash, numbers
// by their bits, mixed so that the low bits, which pick the slot, vary.
struct TFlatHash {
    static std::uint64_t Mix(std::uint64_t x) {
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        x *= 0xc4ceb9fe1a85ec53ULL;
        x ^= x >> 33;
        return x;
    }
    std::uint64_t operator()(std::string_view text) const { return Mix(std::hash<std::string_view>{}(text)); }
    std::uint64_t operator()(double number) const { return Mix(std::bit_cast<std::uint64_t>(number)); }
};

template <class Key> class TFlatIndex {
public:
    std::size_t Size() const { return entries_.size(); }
    bool Empty() const { return entries_.empty(); }

    void Reserve(std::size_t keys) {
        entries_.reserve(keys);
        if (keys + keys / 2 > slots_.size()) Rehash(std::bit_ceil(keys + keys / 2 + 1));
    }

    // The value of the key, put in with `value` when it was not there; true
    // when it was put in now.
    std::pair<std::uint32_t*, bool> Emplace(const Key& key, std::uint32_t value) {
        if ((entries_.size() + 1) * 4 > slots_.size() * 3) Rehash(slots_.empty() ? 16 : slots_.size() * 2);
        const std::uint64_t hash = TFlatHash{}(key);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
            TSlot& slot = slots_[i];
            if (slot.Entry == 0) {
                entries_.push_back({key, value});
                slot = {tag, static_cast<std::uint32_t>(entries_.size())};
                return {&entries_.back().second, true};
            }
            if (slot.Tag == tag && entries_[slot.Entry - 1].first == key) return {&entries_[slot.Entry - 1].second, false};
        }
    }

    // Asks for the slot the key starts at to be loaded: done a few keys
    // ahead of Emplace in a long run of keys, the loads overlap instead of
    // each waiting for memory in turn.
    void Prefetch(const Key& key) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[static_cast<std::size_t>(TFlatHash{}(key)) & (slots_.size() - 1)]);
    }

    // The key's value, or nullptr.
    const std::uint32_t* Find(const Key& key) const {
        if (slots_.empty()) return nullptr;
        const std::uint64_t hash = TFlatHash{}(key);
        const auto tag = static_cast<std::uint32_t>(hash >> 32);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
            const TSlot& slot = slots_[i];
            if (slot.Entry == 0) return nullptr;
            if (slot.Tag == tag && entries_[slot.Entry - 1].first == key) return &entries_[slot.Entry - 1].second;
        }
    }
    bool Contains(const Key& key) const { return Find(key) != nullptr; }

private:
    struct TSlot {
        std::uint32_t Tag = 0;   // the high half of the key's hash
        std::uint32_t Entry = 0; // the key's place in entries_ plus one; 0: free
    };

    void Rehash(std::size_t size) {
        std::vector<TSlot> slots(size);
        const std::size_t mask = size - 1;
        for (std::size_t e = 0; e < entries_.size(); ++e) {
            const std::uint64_t hash = TFlatHash{}(entries_[e].first);
            std::size_t i = static_cast<std::size_t>(hash) & mask;
            while (slots[i].Entry != 0) i = (i + 1) & mask;
            slots[i] = {static_cast<std::uint32_t>(hash >> 32), static_cast<std::uint32_t>(e + 1)};
        }
        slots_ = std::move(slots);
    }

    std::vector<std::pair<Key, std::uint32_t>> entries_;
    std::vector<TSlot> slots_; // a power of two, at most three quarters taken
};

} // namespace sxfmif
