#include "platform/disk/dos_names.h"

#include <algorithm>
#include <array>
#include <unordered_map>

#include "platform/cp437.h"

namespace rorodir {
namespace {

bool IsReservedInLongName(uint8_t c) {
  return c < 0x20 || c == 0x7F || c == '\\' || c == '/' || c == ':' || c == '*' ||
         c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

// Characters a short name may hold (besides its one point).
bool IsShortNameChar(uint8_t c) {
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

std::string CleanPart(std::string_view part, size_t keep) {
  std::string out;
  for (char c : part) {
    if (c == ' ' || c == '.') continue;
    if (out.size() == keep) break;
    out += static_cast<char>(DosUpperChar(static_cast<uint8_t>(c)));
  }
  return out;
}

struct Basis {
  std::string base;  // 1-6 characters
  std::string ext;   // 0-3 characters
};

Basis AliasBasis(std::string_view hostName) {
  std::string chars = ShortNameCharacters(hostName);
  size_t start = chars.find_first_not_of(". ");
  chars.erase(0, start == std::string::npos ? chars.size() : start);
  const size_t dot = chars.rfind('.');
  Basis b;
  if (dot == std::string::npos) {
    b.base = CleanPart(chars, 6);
  } else {
    b.base = CleanPart(std::string_view(chars).substr(0, dot), 6);
    b.ext = CleanPart(std::string_view(chars).substr(dot + 1), 3);
  }
  if (b.base.empty()) b.base.push_back('_');
  return b;
}

std::array<char, 11> FcbLayout(std::string_view text) {
  std::array<char, 11> out;
  out.fill(' ');
  size_t i = 0;
  auto field = [&](size_t first, size_t width) {
    size_t at = first;
    for (; i < text.size() && text[i] != '.'; ++i) {
      if (text[i] == '*') {
        while (at < first + width) out[at++] = '?';
      } else if (at < first + width) {
        out[at++] = static_cast<char>(DosUpperChar(static_cast<uint8_t>(text[i])));
      }
    }
  };
  field(0, 8);
  if (i < text.size()) ++i;  // the point
  field(8, 3);
  return out;
}

}  // namespace

uint8_t DosUpperChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  switch (c) {
    case 0x84: return 0x8E;
    case 0x94: return 0x99;
    case 0x81: return 0x9A;
    case 0x82: return 0x90;
    case 0xA4: return 0xA5;
    case 0x86: return 0x8F;
    case 0x87: return 0x80;
    default: return c;
  }
}

std::string DosUpper(std::string_view cp437) {
  std::string out(cp437);
  for (char& c : out) c = static_cast<char>(DosUpperChar(static_cast<uint8_t>(c)));
  return out;
}

bool IsShowableName(std::string_view cp437) {
  if (cp437.empty()) return false;
  for (char c : cp437) {
    if (IsReservedInLongName(static_cast<uint8_t>(c))) return false;
  }
  return true;
}

std::optional<std::string> SafeLongName(std::string_view hostName) {
  std::optional<std::string> cp = Cp437FromUtf8(hostName);
  if (!cp || !IsShowableName(*cp)) return std::nullopt;
  return cp;
}

std::optional<std::string> ValidShortName(std::string_view hostName) {
  // ASCII, as most names are: checked and upper-cased in one pass.
  if (std::all_of(hostName.begin(), hostName.end(), [](char c) { return (c & 0x80) == 0; })) {
    const size_t dot = hostName.find('.');
    const size_t baseLength = dot == std::string_view::npos ? hostName.size() : dot;
    if (baseLength < 1 || baseLength > 8) return std::nullopt;
    if (dot != std::string_view::npos) {
      const size_t extLength = hostName.size() - dot - 1;
      if (extLength < 1 || extLength > 3) return std::nullopt;
    }
    std::string upper(hostName);
    for (size_t i = 0; i < upper.size(); ++i) {
      const uint8_t c = static_cast<uint8_t>(upper[i]);
      if (i != dot && !IsShortNameChar(c)) return std::nullopt;
      upper[i] = static_cast<char>(DosUpperChar(c));
    }
    return upper;
  }
  std::optional<std::string> cp = Cp437FromUtf8(hostName);
  if (!cp) return std::nullopt;
  const size_t dot = cp->find('.');
  const size_t baseLength = dot == std::string::npos ? cp->size() : dot;
  if (baseLength < 1 || baseLength > 8) return std::nullopt;
  if (dot != std::string::npos) {
    const size_t extLength = cp->size() - dot - 1;
    if (extLength < 1 || extLength > 3) return std::nullopt;
  }
  for (size_t i = 0; i < cp->size(); ++i) {
    if (i != dot && !IsShortNameChar(static_cast<uint8_t>((*cp)[i]))) return std::nullopt;
  }
  return DosUpper(*cp);
}

std::vector<std::string> AssignShortNames(const std::vector<std::string>& hostNames) {
  const std::vector<ShortName> names =
      AssignShortNames(hostNames.size(), [&](size_t i) { return std::string_view(hostNames[i]); });
  std::vector<std::string> out;
  out.reserve(names.size());
  for (const ShortName& name : names) out.push_back(name.str());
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
  bool Contains(std::string_view name) const { return slots_[SlotOf(name)] != kFree; }
  // Places names_[index], which is not yet taken.
  void Take(size_t index) { slots_[SlotOf(names_[index])] = static_cast<uint32_t>(index); }

 private:
  static constexpr uint32_t kFree = UINT32_MAX;
  size_t SlotOf(std::string_view name) const {
    const size_t mask = slots_.size() - 1;
    size_t slot = std::hash<std::string_view>{}(name) & mask;
    while (slots_[slot] != kFree && names_[slots_[slot]].view() != name) slot = (slot + 1) & mask;
    return slot;
  }
  const std::vector<ShortName>& names_;
  std::vector<uint32_t> slots_;
};

}  // namespace

std::vector<ShortName> AssignShortNames(size_t count,
                                        const std::function<std::string_view(size_t)>& hostNameAt) {
  std::vector<ShortName> result(count);
  TakenNames taken(result, count);
  std::vector<uint32_t> needAlias;
  for (size_t i = 0; i < count; ++i) {
    std::optional<std::string> own = ValidShortName(hostNameAt(i));
    if (own && !taken.Contains(*own)) {
      result[i] = ShortName(*own);
      taken.Take(i);
    } else {
      needAlias.push_back(static_cast<uint32_t>(i));
    }
  }
  std::unordered_map<std::string, uint32_t> lastNumber;
  for (size_t i : needAlias) {
    const Basis b = AliasBasis(hostNameAt(i));
    uint32_t& n = lastNumber[b.base + '.' + b.ext];
    std::string candidate;
    do {
      const std::string digits = std::to_string(++n);
      candidate = b.base.substr(0, std::min(b.base.size(), 7 - std::min<size_t>(digits.size(), 6)));
      candidate += '~';
      candidate += digits;
      if (!b.ext.empty()) candidate += '.' + b.ext;
    } while (taken.Contains(candidate));
    result[i] = ShortName(candidate);
    taken.Take(i);
  }
  return result;
}

bool MatchesDosPattern(std::string_view pattern, std::string_view shortName) {
  return DosPattern(pattern).Matches(shortName);
}

DosPattern::DosPattern(std::string_view pattern) : layout_(FcbLayout(pattern)) {}

bool DosPattern::Matches(std::string_view shortName) const {
  const std::array<char, 11> n = FcbLayout(shortName);
  for (size_t i = 0; i < 11; ++i) {
    if (layout_[i] != '?' && layout_[i] != n[i]) return false;
  }
  return true;
}

}  // namespace rorodir
