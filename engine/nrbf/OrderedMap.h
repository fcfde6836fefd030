#pragma once
// A map that iterates in insertion order, as the game's maps do in their files (the colour maps
// rely on it). Lookups go through a hash index; erasing is linear, which the game's small maps
// can afford.

#include <unordered_map>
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
        index_.clear();
    }
    void reserve(size_t n) {
        entries_.reserve(n);
        index_.reserve(n);
    }

    iterator find(const K& key) {
        auto it = index_.find(key);
        return it == index_.end() ? end() : begin() + static_cast<std::ptrdiff_t>(it->second);
    }
    const_iterator find(const K& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? end() : begin() + static_cast<std::ptrdiff_t>(it->second);
    }
    bool contains(const K& key) const { return index_.contains(key); }

    // Inserts at the end unless the key is present; like std::map::emplace.
    std::pair<iterator, bool> emplace(K key, V value) {
        auto [it, inserted] = index_.emplace(key, entries_.size());
        if (!inserted) {
            return {begin() + static_cast<std::ptrdiff_t>(it->second), false};
        }
        entries_.emplace_back(std::move(key), std::move(value));
        return {end() - 1, true};
    }
    V& operator[](const K& key) { return emplace(key, V{}).first->second; }

    size_t erase(const K& key) {
        auto it = index_.find(key);
        if (it == index_.end()) {
            return 0;
        }
        size_t at = it->second;
        index_.erase(it);
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        for (auto& [k, i] : index_) {
            if (i > at) {
                --i;
            }
        }
        return 1;
    }

    bool operator==(const OrderedMap& o) const { return entries_ == o.entries_; }

  private:
    std::vector<value_type> entries_;
    std::unordered_map<K, size_t> index_;
};

}  // namespace engine::nrbf
