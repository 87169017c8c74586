#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// Sorting a folder's names in byte order (bytes as unsigned numbers, a prefix before
// the longer name) eight bytes at a time, each eight as one number sorted
// by its bytes: most names of a folder are told apart by their first eight,
// the rest by the next ones. No comparison sort's worst case, and a name's
// bytes are read once per eight.
namespace rorodir {

namespace name_sort_detail {

struct Key {
  uint64_t bytes;  // the name's bytes [depth, depth + 8), zeros past its end
  uint32_t index;
};

inline uint64_t EightBytesAt(std::string_view name, size_t depth) {
  unsigned char bytes[8] = {};
  if (depth < name.size()) std::memcpy(bytes, name.data() + depth, std::min<size_t>(8, name.size() - depth));
  uint64_t value = 0;
  for (unsigned char b : bytes) value = value << 8 | b;
  return value;
}

// Least significant digit first, digits of bits bits; a digit every key
// shares costs no pass.
template <unsigned bits>
void RadixSortBy(Key* keys, size_t n, std::vector<Key>& scratch) {
  constexpr unsigned kDigits = (64 + bits - 1) / bits;
  constexpr uint64_t kMask = (uint64_t{1} << bits) - 1;
  std::array<std::array<uint32_t, size_t{1} << bits>, kDigits> counts{};
  for (size_t i = 0; i < n; ++i) {
    const uint64_t v = keys[i].bytes;
    for (unsigned d = 0; d < kDigits; ++d) ++counts[d][(v >> (bits * d)) & kMask];
  }
  if (scratch.size() < n) scratch.resize(n);
  Key* from = keys;
  Key* to = scratch.data();
  for (unsigned d = 0; d < kDigits; ++d) {
    auto& count = counts[d];
    const unsigned shift = bits * d;
    if (count[(from[0].bytes >> shift) & kMask] == n) continue;
    uint32_t sum = 0;
    for (uint32_t& c : count) {
      const uint32_t here = c;
      c = sum;
      sum += here;
    }
    for (size_t i = 0; i < n; ++i) to[count[(from[i].bytes >> shift) & kMask]++] = from[i];
    std::swap(from, to);
  }
  if (from != keys) std::copy(from, from + n, keys);
}

// Many keys take six passes of 11 bits rather than eight of a byte; few
// keep the byte's smaller tables, which each call clears.
inline void RadixSort(Key* keys, size_t n, std::vector<Key>& scratch) {
  constexpr size_t kMany = 8192;
  if (n >= kMany) {
    RadixSortBy<11>(keys, n, scratch);
  } else {
    RadixSortBy<8>(keys, n, scratch);
  }
}

template <typename NameAt>
void SortFrom(Key* keys, size_t n, size_t depth, const NameAt& nameAt, std::vector<Key>& scratch) {
  constexpr size_t kFew = 24;
  if (n < 2) return;
  if (n < kFew) {
    std::sort(keys, keys + n, [&](const Key& a, const Key& b) {
      const std::string_view x = nameAt(a.index), y = nameAt(b.index);
      return x.substr(std::min(depth, x.size())) < y.substr(std::min(depth, y.size()));
    });
    return;
  }
  for (size_t i = 0; i < n; ++i) keys[i].bytes = EightBytesAt(nameAt(keys[i].index), depth);
  RadixSort(keys, n, scratch);
  for (size_t start = 0; start < n;) {
    size_t end = start + 1;
    while (end < n && keys[end].bytes == keys[start].bytes) ++end;
    if (end - start > 1) {
      // Names that end within these eight bytes are the beginnings of the
      // longer ones with the same bytes: they come first, shorter first.
      Key* run = keys + start;
      Key* longer = std::stable_partition(run, keys + end, [&](const Key& k) {
        return nameAt(k.index).size() <= depth + 8;
      });
      std::sort(run, longer, [&](const Key& a, const Key& b) {
        return nameAt(a.index).size() < nameAt(b.index).size();
      });
      SortFrom(longer, static_cast<size_t>(keys + end - longer), depth + 8, nameAt, scratch);
    }
    start = end;
  }
}

}  // namespace name_sort_detail

// The numbers 0 to count - 1 in the byte order of nameAt(number).
template <typename NameAt>
std::vector<uint32_t> ByteOrder(size_t count, const NameAt& nameAt) {
  std::vector<name_sort_detail::Key> keys(count);
  for (size_t i = 0; i < count; ++i) keys[i] = {0, static_cast<uint32_t>(i)};
  std::vector<name_sort_detail::Key> scratch;
  name_sort_detail::SortFrom(keys.data(), count, 0, nameAt, scratch);
  std::vector<uint32_t> order(count);
  for (size_t i = 0; i < count; ++i) order[i] = keys[i].index;
  return order;
}

// Moves the items into the given order of their numbers, along the
// permutation's cycles: no second copy of the items.
template <typename Item>
void MoveIntoOrder(std::vector<Item>& items, std::vector<uint32_t> order) {
  constexpr uint32_t kPlaced = UINT32_MAX;
  for (size_t start = 0; start < order.size(); ++start) {
    if (order[start] == start || order[start] == kPlaced) continue;
    // Position at takes the item from order[at], until the cycle closes.
    Item first = std::move(items[start]);
    size_t at = start;
    for (;;) {
      const size_t from = order[at];
      order[at] = kPlaced;
      if (from == start) {
        items[at] = std::move(first);
        break;
      }
      items[at] = std::move(items[from]);
      at = from;
    }
  }
}

// Texts in byte order, as std::sort over std::string would put them. Names
// from a listing in host byte order mostly come in order already.
template <typename Text>
void SortInByteOrder(std::vector<Text>& texts) {
  if (std::is_sorted(texts.begin(), texts.end())) return;
  MoveIntoOrder(texts, ByteOrder(texts.size(), [&](uint32_t i) { return std::string_view(texts[i]); }));
}

}  // namespace rorodir
