#include "app/map_titles.h"

#include <algorithm>
#include <optional>

#include "gamefiles/bsp_file.h"
#include "gamefiles/entities.h"
#include "platform/cp437.h"
#include "platform/disk/dos_names.h"

namespace rorodir {

Text MapTitle(std::string_view entities) {
  const std::optional<std::string_view> message = WorldspawnMessage(entities);
  if (!message) return {};
  // The first line: the engines turn a backslash and n into a line end.
  std::string_view line = *message;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\n' || line[i] == '\r' ||
        (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'n')) {
      line = line.substr(0, i);
      break;
    }
  }
  Text title;
  size_t at = 0;
  while (at < line.size()) {
    const auto byte = static_cast<uint8_t>(line[at]);
    uint8_t code = 0;
    if (byte < 0x80) {
      code = byte;
      ++at;
    } else if (const std::optional<char32_t> ch = DecodeUtf8(line, at)) {
      // A character the code page lacks, like a byte that is no UTF-8, is
      // dropped rather than guessed at.
      code = UnicodeToCp437(*ch).value_or(0);
    }
    if (code < 0x20 || code == 0x7F) continue;
    title += code == '"' ? '\'' : static_cast<char>(code);
  }
  const size_t first = title.find_first_not_of(' ');
  if (first == Text::npos) return {};
  title = title.substr(first, kMaxTitle);
  title.erase(title.find_last_not_of(' ') + 1);
  return title;
}

Text BspTitle(ByteSource& bsp) {
  const std::optional<std::string> entities = ReadEntityLump(bsp);
  return entities ? MapTitle(*entities) : Text();
}

Text MapsListLine(const Text& name, const Text& title) {
  // The game reads two tokens a line, double quotes grouping one; any byte
  // its signed char puts at or below a blank (controls, bytes from 80h on)
  // ends an unquoted token, so such a name would shift every later entry.
  const bool splits = std::any_of(name.begin(), name.end(),
                                  [](char c) { return static_cast<signed char>(c) <= ' '; });
  const Text token = splits ? "\"" + name + "\"" : name;
  if (title.empty()) return token + " " + token;
  return token + " \"" + title + "\"";
}

}  // namespace rorodir
