#pragma once

// MAPS.LST read the way Quake 2's start-server menu reads it: as many
// entries as the file holds carriage returns, each entry the next two
// tokens of the whole file. A token ends at a byte up to 20h (the game's
// char is signed, so bytes from 80h on count as such too); one that starts
// with a double quote runs to the next double quote, blanks and all; "//"
// starts a comment that runs to the line feed. A name of 64 characters or
// more is skipped without reading its title: that entry is lost and every
// later one read a token off.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rorodir {

struct GameMapEntry {
  std::string name;   // the map the game loads
  std::string shown;  // what its menu shows
  friend bool operator==(const GameMapEntry&, const GameMapEntry&) = default;
};

class GameTokens {
 public:
  explicit GameTokens(std::string_view bytes) : bytes_(bytes) {}

  std::string Next() {
    for (;;) {
      while (at_ < bytes_.size() && Blank(bytes_[at_])) ++at_;
      if (at_ >= bytes_.size()) return "";
      if (bytes_.substr(at_, 2) != "//") break;
      while (at_ < bytes_.size() && bytes_[at_] != '\n') ++at_;
    }
    std::string token;
    if (bytes_[at_] == '"') {
      ++at_;
      while (at_ < bytes_.size() && bytes_[at_] != '"') token += bytes_[at_++];
      if (at_ < bytes_.size()) ++at_;
      return token;
    }
    while (at_ < bytes_.size() && !Blank(bytes_[at_])) token += bytes_[at_++];
    return token;
  }

 private:
  static bool Blank(char c) { return static_cast<signed char>(c) <= ' '; }
  std::string_view bytes_;
  size_t at_ = 0;
};

inline std::vector<GameMapEntry> ReadMapsListAsTheGame(std::string_view bytes) {
  size_t count = 0;
  for (char c : bytes) count += c == '\r';
  GameTokens tokens(bytes);
  std::vector<GameMapEntry> entries;
  for (size_t i = 0; i < count; ++i) {
    std::string name = tokens.Next();
    if (name.size() >= 64) continue;
    std::string shown = tokens.Next();
    entries.push_back({std::move(name), std::move(shown)});
  }
  return entries;
}

// The files the game tries when its start-server menu starts an entry: the
// menu upper-cases the name and runs "map NAME" unquoted, so the command
// takes the name up to its first blank or semicolon; the game then opens
// maps/NAME.bsp as given, then in lower case. A loose file is found under
// either; a file in a pack only under its exact name, so only the second
// (every game folder name the menu makes is upper case).
inline std::vector<std::string> FilesTheMenuTries(const std::string& entry) {
  std::string name;
  for (char c : entry) {
    if (static_cast<signed char>(c) <= ' ' || c == ';') break;
    name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::string lower = name;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return {name + ".bsp", lower + ".bsp"};
}

}  // namespace rorodir
