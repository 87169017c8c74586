#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cp437.h"

// DOS names of host entries: short 8.3 names and ~N aliases, long names.
// Host names are UTF-8 bytes (or any bytes); DOS names are code page 437.
// The listings of platform/disk need them, so they live here, below dos/;
// wildcard matching, which only the DOS services use, is dos/pattern.h.
namespace rorodir {

// True when a code page 437 name may be shown and typed as a long name: no
// control bytes and none of \ / : * ? " < > |.
bool IsShowableName(std::string_view cp437);

// The long name of a host name (code page 437, case kept), or nullopt when it
// cannot be shown safely (invalid UTF-8, outside the code page, control
// characters, characters no long name may hold).
std::optional<std::string> SafeLongName(std::string_view hostName);
// True when a host name is its own long name, as most are: printable ASCII
// with none of the characters no long name may hold.
bool IsPlainLongName(std::string_view hostName);

// The upper-cased self of a host name that already is a valid 8.3 name.
std::optional<std::string> ValidShortName(std::string_view hostName);

// An 8.3 name, held in place: a folder of tens of thousands of entries
// would otherwise give each one a string of its own.
class ShortName {
 public:
  static constexpr size_t kMaxBytes = 12;  // 8 + point + 3
  ShortName() = default;
  // Bytes past kMaxBytes are cut; no 8.3 name has them.
  explicit ShortName(std::string_view name)
      : size_(static_cast<uint8_t>(std::min(name.size(), kMaxBytes))) {
    std::copy_n(name.data(), size_, bytes_);
  }
  std::string_view view() const { return {bytes_, size_}; }
  operator std::string_view() const { return view(); }
  std::string str() const { return std::string(view()); }
  friend bool operator==(const ShortName& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const ShortName& name) {
    return out << name.view();
  }

 private:
  char bytes_[kMaxBytes] = {};
  uint8_t size_ = 0;
};

// The short names of one folder's entries. hostNames must be in byte order;
// the result is in the same order. Valid 8.3 names keep their upper-cased
// self (the first in byte order when several upper-case alike); every other
// name gets BASE~N.EXT, N counting up per basis in byte order and skipping
// names already taken.
std::vector<std::string> AssignShortNames(const std::vector<std::string>& hostNames);

// The short names of a folder, and a table to find them by: open-addressed
// by NameHash with linear probing, a power of two at least twice the names
// in size, each slot a place in names or kNoShortName.
struct ShortNameTable {
  static constexpr uint32_t kNoShortName = UINT32_MAX;
  std::vector<ShortName> names;
  std::vector<uint32_t> slots;
};

// What one look at a host name tells: its upper-cased self when that is a
// valid 8.3 name (ValidShortName; empty otherwise), and whether it is its
// own long name (IsPlainLongName).
struct HostNameLook {
  ShortName own;
  bool plainLong = false;
};
HostNameLook LookAtHostName(std::string_view hostName);

// AssignShortNames from each name's own short name (LookAtHostName's, in
// the host names' byte order); hostNameAt(i) gives the host name of the
// i-th, for the aliases.
ShortNameTable AssignShortNames(std::vector<ShortName> own,
                                const std::function<std::string_view(size_t)>& hostNameAt);

// A hash of a name for the listings' tables: names of up to 16 bytes, as
// short names are, in a few multiplications.
size_t NameHash(std::string_view name);

}  // namespace rorodir
