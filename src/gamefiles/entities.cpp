#include "gamefiles/entities.h"

#include <algorithm>
#include <cstdint>

namespace rorodir {
namespace {

// The entity text as Quake 2 tokenises it: blanks and control bytes
// separate, "//" comments run to the line end, a quoted token runs to the
// next double quote (or the end), any other to the next blank. A NUL
// outside a quoted token ends the text.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // The next token; nullopt at the end.
  std::optional<std::string_view> Next(bool& quoted) {
    while (true) {
      while (at_ < text_.size() && static_cast<uint8_t>(text_[at_]) <= ' ') {
        if (text_[at_] == '\0') at_ = text_.size();
        else ++at_;
      }
      if (at_ + 1 < text_.size() && text_[at_] == '/' && text_[at_ + 1] == '/') {
        while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\0') ++at_;
        continue;
      }
      break;
    }
    if (at_ >= text_.size()) return std::nullopt;
    quoted = text_[at_] == '"';
    if (quoted) {
      const size_t start = ++at_;
      const size_t end = std::min(text_.find('"', start), text_.size());
      at_ = end < text_.size() ? end + 1 : end;
      return text_.substr(start, end - start);
    }
    const size_t start = at_;
    while (at_ < text_.size() && static_cast<uint8_t>(text_[at_]) > ' ') ++at_;
    return text_.substr(start, at_ - start);
  }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// As the engine checks it: the first character of a token not quoted.
bool IsBrace(std::string_view token, bool quoted, char brace) {
  return !quoted && !token.empty() && token[0] == brace;
}

// Entity keys are matched ignoring case, as the engines match them.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The classname's share of the counts.
void Count(std::string_view classname, EntityCounts& counts) {
  ++counts.entities;
  if (classname.starts_with("monster_")) {
    ++counts.monsters;
  } else if (classname == "info_player_start") {
    ++counts.singleStarts;
  } else if (classname == "info_player_deathmatch") {
    ++counts.deathmatchStarts;
  } else if (classname == "info_player_coop") {
    ++counts.coopStarts;
  }
}

// The entity whose classname is worldspawn gives the message (the first
// such, should a map hold two); within it the last "message" counts, as
// the engines set the keys in order, and so does the last "classname". A
// worldspawn cut short still gives what it holds.
template <bool kUntilWorldspawn>
EntityScan Scan(std::string_view entities) {
  EntityScan scan;
  Tokens tokens(entities);
  bool quoted = false;
  bool worldspawnRead = false;
  while (true) {
    const std::optional<std::string_view> open = tokens.Next(quoted);
    if (!open) return scan;
    if (!IsBrace(*open, quoted, '{')) {
      scan.fault = EntityFault::kMalformed;
      return scan;
    }
    std::optional<std::string_view> message;
    std::string_view classname;
    EntityFault fault = EntityFault::kNone;
    while (true) {
      const std::optional<std::string_view> key = tokens.Next(quoted);
      if (!key) {
        fault = EntityFault::kCutShort;
        break;
      }
      if (IsBrace(*key, quoted, '{')) {
        fault = EntityFault::kMalformed;
        break;
      }
      if (IsBrace(*key, quoted, '}')) break;
      const std::optional<std::string_view> value = tokens.Next(quoted);
      if (!value) {
        fault = EntityFault::kCutShort;
        break;
      }
      if (IsBrace(*value, quoted, '}')) {
        fault = EntityFault::kMalformed;
        break;
      }
      if (EqualIgnoringAsciiCase(*key, "message")) message = *value;
      if (EqualIgnoringAsciiCase(*key, "classname")) classname = *value;
    }
    // The spawn functions are found by the exact name.
    if (!worldspawnRead && classname == "worldspawn") {
      worldspawnRead = true;
      scan.message = message;
      if constexpr (kUntilWorldspawn) return scan;
    }
    if (fault != EntityFault::kNone) {
      scan.fault = fault;
      return scan;
    }
    Count(classname, scan.counts);
  }
}

}  // namespace

EntityScan ScanEntities(std::string_view entities) { return Scan<false>(entities); }

std::optional<std::string_view> WorldspawnMessage(std::string_view entities) {
  return Scan<true>(entities).message;
}

}  // namespace rorodir
