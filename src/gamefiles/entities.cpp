#include "gamefiles/entities.h"

#include <cstdint>

namespace rorodir {
namespace {

// The entity text as Quake 2 tokenises it: blanks and control bytes
// separate, "//" comments run to the line end, a quoted token runs to the
// next double quote (or the end), any other to the next blank. A NUL
// outside a quoted token ends the text.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

  // The next token; nullopt at the end. Pointers and plain loops: the
  // tokens are short, and a whole lump is counted byte by byte.
  std::optional<std::string_view> Next(bool& quoted) {
    const char* at = at_;
    while (true) {
      while (at < end_ && static_cast<uint8_t>(*at) <= ' ') {
        if (*at == '\0') at = end_;
        else ++at;
      }
      if (at + 1 < end_ && at[0] == '/' && at[1] == '/') {
        while (at < end_ && *at != '\n' && *at != '\0') ++at;
        continue;
      }
      break;
    }
    if (at >= end_) {
      at_ = end_;
      return std::nullopt;
    }
    quoted = *at == '"';
    const char* start = quoted ? at + 1 : at;
    at = start;
    if (quoted) {
      while (at < end_ && *at != '"') ++at;
      at_ = at < end_ ? at + 1 : at;
    } else {
      while (at < end_ && static_cast<uint8_t>(*at) > ' ') ++at;
      at_ = at;
    }
    return std::string_view(start, static_cast<size_t>(at - start));
  }

 private:
  const char* at_;
  const char* end_;
};

// As the engine checks it: the first character of a token not quoted.
bool IsBrace(std::string_view token, bool quoted, char brace) {
  return !quoted && !token.empty() && token[0] == brace;
}

// Entity keys are matched ignoring case, as the engines match them.
bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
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
