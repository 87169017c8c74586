#include "app/mapslist/kept_titles.h"

#include <algorithm>
#include <optional>

#include "dos/text.h"

namespace rorodir {
namespace {

// The game's char is signed: bytes from 80h on end a token as blanks do.
bool Separates(char c) { return static_cast<signed char>(c) <= ' '; }

// The next token of one line; nullopt when the line holds no more.
std::optional<std::string_view> NextToken(std::string_view line, size_t& at) {
  while (at < line.size() && Separates(line[at])) ++at;
  if (at >= line.size() || line.substr(at, 2) == "//") return std::nullopt;
  const size_t start = at;
  if (line[at] == '"') {
    const size_t end = std::min(line.find('"', start + 1), line.size());
    at = end < line.size() ? end + 1 : end;
    return line.substr(start + 1, end - start - 1);
  }
  while (at < line.size() && !Separates(line[at])) ++at;
  return line.substr(start, at - start);
}

}  // namespace

KeptTitles::KeptTitles(std::string_view listBytes) {
  size_t lineStart = 0;
  while (lineStart < listBytes.size()) {
    const size_t end = std::min(listBytes.find_first_of("\r\n", lineStart), listBytes.size());
    const std::string_view line = listBytes.substr(lineStart, end - lineStart);
    lineStart = end + 1;
    size_t at = 0;
    const std::optional<std::string_view> name = NextToken(line, at);
    if (!name || name->empty()) continue;
    const std::optional<std::string_view> title = NextToken(line, at);
    if (!title) continue;
    Text upperName = UpperCase(*name);
    if (UpperCase(*title) == upperName) continue;
    // Kept as the list holds it: cleaning it again would change the
    // user's own bytes on every run.
    if (!title->empty()) byName_.emplace_back(std::move(upperName), Text(*title));
  }
  // The first line of a name counts.
  std::stable_sort(byName_.begin(), byName_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  byName_.erase(std::unique(byName_.begin(), byName_.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                byName_.end());
}

const Text* KeptTitles::Of(const Text& displayName) const {
  if (byName_.empty()) return nullptr;
  const Text upper = UpperCase(displayName);
  const auto at = std::lower_bound(byName_.begin(), byName_.end(), upper,
                                   [](const auto& entry, const Text& name) { return entry.first < name; });
  return at != byName_.end() && at->first == upper ? &at->second : nullptr;
}

}  // namespace rorodir
