#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "dos/text.h"

namespace rorodir {

// The titles a MAPS.LST gives its maps, read line by line with the game's
// tokeniser: a line's first token is the map, its second the title. Only a
// title of its own counts, not one that repeats the name.
class KeptTitles {
 public:
  KeptTitles() = default;
  explicit KeptTitles(std::string_view listBytes);

  // The title, byte for byte, of the map of that display name (matched ignoring
  // case, as the stock list writes q2dm1 for Q2DM1); nullptr when its line
  // gives none, or the list has no line for it.
  const Text* Of(const Text& displayName) const;
  bool empty() const { return byName_.empty(); }

 private:
  std::vector<std::pair<Text, Text>> byName_;  // upper-cased name, title; sorted by name
};

}  // namespace rorodir
