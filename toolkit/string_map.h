// A string-keyed hash map whose iteration order is part of the contract.
//
// The payload receives its command line in the order in which the parameter
// map iterates, so that order has to be reproduced exactly: a fixed number of
// buckets (17 unless told otherwise), a key goes into bucket
// (StringKeyHash(key) % buckets), buckets are visited in ascending order, and
// within a bucket the most recently inserted key comes first. Changing the
// value of an existing key keeps its place; removing a key takes it out.
// Keys compare case-sensitively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnox::toolkit {

// 32-bit FNV-1 hash over a sample of the key's UTF-16 code units: with
// step = length / 10 + 1, the units at 0, step, 2*step, ... are hashed.
std::uint32_t StringKeyHash(std::wstring_view key);

template <typename Value>
class StringMap {
 public:
  static constexpr std::size_t kDefaultBuckets = 17;

  explicit StringMap(std::size_t buckets = kDefaultBuckets) : m_buckets(buckets ? buckets : 1) {}

  // Sets the value of |key|, inserting it at the head of its bucket when new.
  void SetAt(std::wstring_view key, Value value) {
    if (Value* existing = Find(key)) {
      *existing = std::move(value);
      return;
    }
    m_buckets[BucketOf(key)].emplace_front(std::wstring(key), std::move(value));
    ++m_count;
  }

  // Returns the value of |key|, or null when the key is absent.
  const Value* Lookup(std::wstring_view key) const {
    for (const auto& entry : m_buckets[BucketOf(key)]) {
      if (entry.first == key) return &entry.second;
    }
    return nullptr;
  }

  bool Contains(std::wstring_view key) const { return Lookup(key) != nullptr; }

  // Returns true when |key| was present.
  bool RemoveKey(std::wstring_view key) {
    auto& bucket = m_buckets[BucketOf(key)];
    for (auto it = bucket.begin(); it != bucket.end(); ++it) {
      if (it->first == key) {
        bucket.erase(it);
        --m_count;
        return true;
      }
    }
    return false;
  }

  std::size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }

  // Calls visit(key, value) for every entry in iteration order.
  template <typename Visitor>
  void ForEach(Visitor&& visit) const {
    for (const auto& bucket : m_buckets) {
      for (const auto& entry : bucket) visit(entry.first, entry.second);
    }
  }

 private:
  std::size_t BucketOf(std::wstring_view key) const { return StringKeyHash(key) % m_buckets.size(); }

  Value* Find(std::wstring_view key) {
    for (auto& entry : m_buckets[BucketOf(key)]) {
      if (entry.first == key) return &entry.second;
    }
    return nullptr;
  }

  std::vector<std::list<std::pair<std::wstring, Value>>> m_buckets;
  std::size_t m_count = 0;
};

}  // namespace varnox::toolkit
