#pragma once
// A map that iterates in insertion order, as the game's maps do in their files (the colour maps
// rely on it). Entries live in one vector; lookups go through an open-addressing index of entry
// numbers, so filling a map allocates twice rather than once per entry. Erasing is linear,
// which the game's small maps can afford.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine::nrbf {

template <typename K, typename V>
class OrderedMap {
  public:
    using key_type = K;
    using mapped_type = V;
    using value_type = std::pair<K, V>;
    using iterator = typename std::vector<value_type>::iterator;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    iterator begin() { return entries_.begin(); }
    iterator end() { return entries_.end(); }
    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        slots_.clear();
    }
    void reserve(size_t n) {
        entries_.reserve(n);
        if (n * 2 > slots_.size()) {
            Rehash(n * 2);
        }
    }

    iterator find(const K& key) {
        size_t slot = Probe(key);
        return slot == NONE || slots_[slot] == 0 ? end() : begin() + (slots_[slot] - 1);
    }
    const_iterator find(const K& key) const {
        size_t slot = Probe(key);
        return slot == NONE || slots_[slot] == 0 ? end() : begin() + (slots_[slot] - 1);
    }
    bool contains(const K& key) const { return find(key) != end(); }

    // Inserts at the end unless the key is present; like std::map::emplace.
    std::pair<iterator, bool> emplace(K key, V value) {
        if ((entries_.size() + 1) * 2 > slots_.size()) {
            Rehash(std::max<size_t>(8, slots_.size() * 2));
        }
        size_t slot = Probe(key);
        if (slots_[slot] != 0) {
            return {begin() + (slots_[slot] - 1), false};
        }
        entries_.emplace_back(std::move(key), std::move(value));
        slots_[slot] = static_cast<uint32_t>(entries_.size());
        return {end() - 1, true};
    }
    V& operator[](const K& key) { return emplace(key, V{}).first->second; }

    size_t erase(const K& key) {
        auto it = find(key);
        if (it == end()) {
            return 0;
        }
        entries_.erase(it);
        Rehash(slots_.size());
        return 1;
    }

    bool operator==(const OrderedMap& o) const { return entries_ == o.entries_; }

  private:
    static constexpr size_t NONE = ~size_t{0};

    // The slot holding `key`, or the empty slot where it would go.
    size_t Probe(const K& key) const {
        if (slots_.empty()) {
            return NONE;
        }
        size_t mask = slots_.size() - 1;
        size_t slot = std::hash<K>{}(key)*0x9E3779B97F4A7C15ull >> 7 & mask;
        while (slots_[slot] != 0 && !(entries_[slots_[slot] - 1].first == key)) {
            slot = (slot + 1) & mask;
        }
        return slot;
    }

    void Rehash(size_t minSlots) {
        size_t n = 8;
        while (n < minSlots) {
            n *= 2;
        }
        slots_.assign(n, 0);
        for (size_t i = 0; i < entries_.size(); ++i) {
            size_t slot = Probe(entries_[i].first);
            slots_[slot] = static_cast<uint32_t>(i + 1);
        }
    }

    std::vector<value_type> entries_;
    std::vector<uint32_t> slots_;  // 0 empty, else entry number + 1; at most half full
};

}  // namespace engine::nrbf
