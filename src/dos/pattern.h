#pragma once

#include <array>
#include <string_view>

// DOS find-first wildcards over short names.
namespace rorodir {

// DOS find-first matching: pattern and name are laid out as 8 + 3 character
// fields, * fills the rest of its field with ?, and ? matches any character
// or the padding. Letter case does not count.
bool MatchesDosPattern(std::string_view pattern, std::string_view shortName);

// The same matching with the pattern laid out once, for many names.
class DosPattern {
 public:
  explicit DosPattern(std::string_view pattern);
  bool Matches(std::string_view shortName) const;

 private:
  std::array<char, 11> layout_;
  bool anyBase_;  // the name's field all ?: only the extension counts
};

}  // namespace rorodir
