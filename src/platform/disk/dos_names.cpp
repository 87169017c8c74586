#include "platform/disk/dos_names.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <unordered_map>

#include "platform/cp437.h"

namespace rorodir {
namespace {

constexpr bool IsReservedSlow(uint8_t c) {
  return c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':' || c == '*' ||
         c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

constexpr std::array<bool, 256> kReserved = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = IsReservedSlow(static_cast<uint8_t>(c));
  return table;
}();

bool IsReservedInLongName(uint8_t c) { return kReserved[c]; }

// Characters a short name may hold (besides its one point).
constexpr bool IsShortNameCharSlow(uint8_t c) {
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '$': case '%': case '\'': case '-': case '_': case '@': case '~': case '`':
    case '!': case '(': case ')': case '{': case '}': case '^': case '#': case '&':
      return true;
    default:
      return false;
  }
}

constexpr std::array<bool, 256> kShortNameChars = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = IsShortNameCharSlow(static_cast<uint8_t>(c));
  return table;
}();

bool IsShortNameChar(uint8_t c) { return kShortNameChars[c]; }

bool IsAscii(std::string_view name) {
  return std::all_of(name.begin(), name.end(), [](char c) { return (c & 0x80) == 0; });
}

// The host name in code page 437, with every byte or character that has no
// place in a short name made '_'.
std::string ShortNameCharacters(std::string_view hostName) {
  std::string out;
  size_t pos = 0;
  while (pos < hostName.size()) {
    const std::optional<char32_t> ch = DecodeUtf8(hostName, pos);
    std::optional<uint8_t> code;
    if (ch) code = *ch < 0x80 ? std::optional<uint8_t>(static_cast<uint8_t>(*ch)) : UnicodeToCp437(*ch);
    if (!code) {
      out += '_';
    } else if (*code == ' ' || *code == '.' || IsShortNameChar(*code)) {
      out += static_cast<char>(*code);
    } else {
      out += '_';
    }
  }
  return out;
}

struct Basis {
  std::string base;  // 1-6 characters
  std::string ext;   // 0-3 characters
};

// Up to keep characters of part, upper-cased, without blanks and points;
// a byte with no place in a short name is '_' (ShortNameCharacters has
// made those already, an ASCII name has them still).
void CleanPart(std::string_view part, size_t keep, std::string& out) {
  char kept[8];
  size_t size = 0;
  for (char c : part) {
    if (c == ' ' || c == '.') continue;
    if (size == keep) break;
    const uint8_t b = static_cast<uint8_t>(c);
    kept[size++] = static_cast<char>(kCp437Upper[IsShortNameChar(b) ? b : '_']);
  }
  out.assign(kept, size);
}

Basis AliasBasis(std::string_view hostName) {
  // An ASCII name, as most are, is its own characters: ' ' and '.' stand
  // where they are in both.
  std::string made;
  std::string_view chars = hostName;
  if (!IsAscii(hostName)) chars = made = ShortNameCharacters(hostName);
  chars.remove_prefix(std::min(chars.find_first_not_of(". "), chars.size()));
  const size_t dot = chars.rfind('.');
  Basis b;
  CleanPart(chars.substr(0, dot), 6, b.base);
  if (dot != std::string_view::npos) CleanPart(chars.substr(dot + 1), 3, b.ext);
  if (b.base.empty()) b.base.push_back('_');
  return b;
}

}  // namespace

bool IsShowableName(std::string_view cp437) {
  if (cp437.empty()) return false;
  for (char c : cp437) {
    if (IsReservedInLongName(static_cast<uint8_t>(c))) return false;
  }
  return true;
}

constexpr std::array<bool, 256> kPlainLongNameChars = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x7F; ++c) table[c] = !IsReservedSlow(static_cast<uint8_t>(c));
  return table;
}();

bool IsPlainLongName(std::string_view hostName) {
  if (hostName.empty()) return false;
  for (char c : hostName) {
    if (!kPlainLongNameChars[static_cast<uint8_t>(c)]) return false;
  }
  return true;
}

std::optional<std::string> SafeLongName(std::string_view hostName) {
  // Printable ASCII, as most names are: the name itself, in one look.
  if (IsPlainLongName(hostName)) return std::string(hostName);
  std::optional<std::string> cp = Cp437FromUtf8(hostName);
  if (!cp || !IsShowableName(*cp)) return std::nullopt;
  return cp;
}

namespace {

// The 8.3 layout of a name of size bytes with points points, the last at
// point (size when none): one to eight characters, then perhaps a point
// and one to three more.
bool IsShortLayout(size_t size, size_t points, size_t point) {
  const size_t extension = point < size ? size - point - 1 : 0;
  return points <= 1 && point >= 1 && point <= 8 && (point == size || (extension >= 1 && extension <= 3));
}

// Whether a code page 437 name is a valid 8.3 name: short-name characters
// in IsShortLayout. Upper-cased on the way into upper, which may be name
// itself; a name longer than a short name is refused before it is written.
bool UpperShortName(const char* name, size_t size, char* upper) {
  if (size > ShortName::kMaxBytes) return false;
  size_t points = 0, point = size;
  bool valid = true;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t c = static_cast<uint8_t>(name[i]);
    if (c == '.') {
      ++points;
      point = i;
    } else if (!IsShortNameChar(c)) {
      valid = false;
    }
    upper[i] = static_cast<char>(DosUpperChar(c));
  }
  return valid && IsShortLayout(size, points, point);
}

// Per byte: whether it is ASCII, whether a plain long name may hold it,
// and whether a short name may (its one point counted apart).
constexpr uint8_t kAsciiByte = 1, kLongNameByte = 2, kShortNameByte = 4;
constexpr std::array<uint8_t, 256> kNameBytes = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 0x80; ++c) {
    table[c] = kAsciiByte | (kPlainLongNameChars[c] ? kLongNameByte : 0) |
               (c == '.' || IsShortNameCharSlow(static_cast<uint8_t>(c)) ? kShortNameByte : 0);
  }
  return table;
}();

// ValidShortName and IsPlainLongName of an ASCII name in one pass, the
// short name written into own without a string: false when the name is
// not ASCII (ValidShortName decides, and it is no plain long name); own is
// left empty when it is not a valid 8.3 name.
bool LookAtAsciiName(std::string_view hostName, ShortName& own, bool& plainLong) {
  const size_t size = hostName.size();
  uint8_t all = kAsciiByte | kLongNameByte | kShortNameByte;
  own = ShortName();
  if (size > ShortName::kMaxBytes) {
    for (char c : hostName) all &= kNameBytes[static_cast<uint8_t>(c)];
    if (!(all & kAsciiByte)) return false;
  } else {
    char upper[ShortName::kMaxBytes];
    size_t points = 0, point = size;
    for (size_t i = 0; i < size; ++i) {
      const uint8_t c = static_cast<uint8_t>(hostName[i]);
      all &= kNameBytes[c];
      if (c == '.') {
        ++points;
        point = i;
      }
      upper[i] = static_cast<char>(kCp437Upper[c]);
    }
    if (!(all & kAsciiByte)) return false;
    if ((all & kShortNameByte) && IsShortLayout(size, points, point)) {
      own = ShortName(std::string_view(upper, size));
    }
  }
  plainLong = size > 0 && (all & kLongNameByte);
  return true;
}

}  // namespace

std::optional<std::string> ValidShortName(std::string_view hostName) {
  std::string upper;
  if (IsAscii(hostName)) {
    // As most names are: its own code page 437 text.
    if (hostName.size() > ShortName::kMaxBytes) return std::nullopt;
    upper.resize(hostName.size());
    if (!UpperShortName(hostName.data(), hostName.size(), upper.data())) return std::nullopt;
  } else {
    std::optional<std::string> cp = Cp437FromUtf8(hostName);
    if (!cp || !UpperShortName(cp->data(), cp->size(), cp->data())) return std::nullopt;
    upper = std::move(*cp);
  }
  return upper;
}

size_t NameHash(std::string_view name) {
  if (name.size() > 16) return std::hash<std::string_view>{}(name);
  // Two words of the name's bytes, overlapping when it is short; the
  // length tells apart the names the overlap would confuse.
  const char* p = name.data();
  const size_t n = name.size();
  uint64_t words[2] = {0, 0};
  if (n >= 8) {
    std::memcpy(&words[0], p, 8);
    std::memcpy(&words[1], p + n - 8, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    words[0] = a;
    words[1] = b;
  } else if (n > 0) {
    words[0] = static_cast<uint8_t>(p[0]) | static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8 |
               static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << 16;
  }
  // Both words through a multiplication, then the high bits folded down:
  // a table takes the low ones.
  uint64_t h = words[0] * 0x9E3779B97F4A7C15ull ^ (words[1] + name.size()) * 0xC2B2AE3D27D4EB4Full;
  h ^= h >> 32;
  h *= 0xBF58476D1CE4E5B9ull;
  return static_cast<size_t>(h ^ (h >> 29));
}

HostNameLook LookAtHostName(std::string_view hostName) {
  HostNameLook look;
  if (!LookAtAsciiName(hostName, look.own, look.plainLong)) {
    if (std::optional<std::string> name = ValidShortName(hostName)) look.own = ShortName(*name);
  }
  return look;
}

std::vector<std::string> AssignShortNames(const std::vector<std::string>& hostNames) {
  std::vector<ShortName> own;
  own.reserve(hostNames.size());
  for (const std::string& name : hostNames) own.push_back(LookAtHostName(name).own);
  const ShortNameTable table =
      AssignShortNames(std::move(own), [&](size_t i) { return std::string_view(hostNames[i]); });
  std::vector<std::string> out;
  out.reserve(table.names.size());
  for (const ShortName& name : table.names) out.push_back(name.str());
  return out;
}

namespace {

// The names given so far, as an open-addressed table of their places in
// the result.
class TakenNames {
 public:
  TakenNames(const std::vector<ShortName>& names, size_t count) : names_(names) {
    size_t size = 16;
    while (size < 2 * count) size *= 2;
    slots_.assign(size, kFree);
  }
  // The slot holding the name, or the free one where it would go.
  size_t SlotFor(std::string_view name) const { return SlotOf(name, NameHash(name)); }
  bool Holds(size_t slot) const { return slots_[slot] != kFree; }
  // Places names_[index] unless its name is taken; false when it is.
  bool TakeIfFree(size_t index, size_t hash) {
    uint32_t& slot = slots_[SlotOf(names_[index], hash)];
    if (slot != kFree) return false;
    slot = static_cast<uint32_t>(index);
    return true;
  }
  // Places names_[index], which is not yet taken; slot: SlotFor its name.
  void TakeAt(size_t slot, size_t index) { slots_[slot] = static_cast<uint32_t>(index); }
  // A slot soon to be looked at: the table is too large for the cache.
  void Prefetch(size_t hash) const { __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]); }
  std::vector<uint32_t> Release() { return std::move(slots_); }

 private:
  static constexpr uint32_t kFree = ShortNameTable::kNoShortName;
  size_t SlotOf(std::string_view name, size_t hash) const {
    const size_t mask = slots_.size() - 1;
    size_t slot = hash & mask;
    while (slots_[slot] != kFree && names_[slots_[slot]].view() != name) slot = (slot + 1) & mask;
    return slot;
  }
  const std::vector<ShortName>& names_;
  std::vector<uint32_t> slots_;
};

}  // namespace

ShortNameTable AssignShortNames(std::vector<ShortName> own,
                                const std::function<std::string_view(size_t)>& hostNameAt) {
  const size_t count = own.size();
  ShortNameTable table;
  table.names = std::move(own);
  std::vector<ShortName>& result = table.names;
  // Valid 8.3 names first, each its own upper-cased self; the table is
  // filled after, its slots looked up a few names ahead of their use. A
  // name left empty needs an alias. (The table's slots are taken from the
  // hash's low bits, fewer than 32.)
  std::vector<uint32_t> hashes(count);
  for (size_t i = 0; i < count; ++i) {
    if (!result[i].view().empty()) hashes[i] = static_cast<uint32_t>(NameHash(result[i]));
  }
  TakenNames taken(result, count);
  std::vector<uint32_t> needAlias;
  constexpr size_t kAhead = 16;
  for (size_t i = 0; i < count; ++i) {
    if (i + kAhead < count && !result[i + kAhead].view().empty()) taken.Prefetch(hashes[i + kAhead]);
    if (result[i].view().empty() || !taken.TakeIfFree(i, hashes[i])) {
      needAlias.push_back(static_cast<uint32_t>(i));
    }
  }
  // The aliases of a number of d digits keep 7 - d characters of their
  // basis, so bases that differ only further on share them there: each
  // such stem counts its own next number. Every basis enters a stem at
  // its first number of d digits and takes the first one free from there,
  // so the numbers before a stem's next are all taken, and going to it
  // gives what counting up from 1 and skipping taken names would: without
  // walking past the others' numbers again, which made many long names of
  // one beginning cost more each.
  std::unordered_map<std::string, uint32_t> nextOfStem;
  std::string stem;
  std::string candidate;
  // Names of one basis mostly come one after another: the stems the last
  // one used up are used up for the next one too.
  Basis last;
  size_t lastDigitCount = 1;
  uint32_t lastFirst = 1;
  for (size_t i : needAlias) {
    Basis b = AliasBasis(hostNameAt(i));
    if (b.base != last.base || b.ext != last.ext) {
      lastDigitCount = 1;
      lastFirst = 1;
    }
    uint32_t first = lastFirst;  // the stem's first number
    for (size_t digitCount = lastDigitCount;; ++digitCount, first *= 10) {
      const size_t keep = std::min(b.base.size(), 7 - std::min<size_t>(digitCount, 6));
      stem.assign(b.base, 0, keep);
      stem += '.';
      stem += b.ext;
      stem += static_cast<char>('0' + digitCount);
      uint32_t& next = nextOfStem.try_emplace(stem, first).first->second;
      // The last stem has no end: no folder holds four billion names.
      const uint32_t end = digitCount >= 9 ? UINT32_MAX : first * 10;
      size_t slot = 0;
      bool found = false;
      for (; next < end && !found; ++next) {
        char digits[16];
        const size_t size = static_cast<size_t>(std::to_chars(digits, digits + sizeof digits, next).ptr - digits);
        candidate.assign(b.base, 0, keep);
        candidate += '~';
        candidate.append(digits, size);
        if (!b.ext.empty()) {
          candidate += '.';
          candidate += b.ext;
        }
        slot = taken.SlotFor(candidate);
        found = !taken.Holds(slot);
      }
      if (!found) continue;
      result[i] = ShortName(candidate);
      // A name past a short name's length is kept cut, and found as that.
      taken.TakeAt(candidate.size() <= ShortName::kMaxBytes ? slot : taken.SlotFor(result[i]), i);
      lastDigitCount = digitCount;
      lastFirst = first;
      break;
    }
    last = std::move(b);
  }
  table.slots = taken.Release();
  return table;
}

}  // namespace rorodir
