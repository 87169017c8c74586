#include "app/map_titles.h"

#include <algorithm>
#include <optional>

#include "platform/bsp_file.h"
#include "platform/cp437.h"
#include "platform/dos_names.h"

namespace rorodir {
namespace {

// The entity text as Quake 2 tokenises it: blanks and control bytes
// separate, "//" comments run to the line end, a quoted token runs to the
// next double quote (or the end), any other to the next blank.
class Tokens {
 public:
  explicit Tokens(std::string_view text) : text_(text) {}

  // The next token; nullopt at the end.
  std::optional<std::string_view> Next(bool& quoted) {
    while (true) {
      while (at_ < text_.size() && static_cast<uint8_t>(text_[at_]) <= ' ') ++at_;
      if (at_ + 1 < text_.size() && text_[at_] == '/' && text_[at_ + 1] == '/') {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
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

// worldspawn is the first entity; its last "message" counts, as the
// engines set the keys in order.
std::optional<std::string_view> WorldspawnMessage(std::string_view entities) {
  Tokens tokens(entities);
  bool quoted = false;
  std::optional<std::string_view> token = tokens.Next(quoted);
  if (!token || !IsBrace(*token, quoted, '{')) return std::nullopt;
  std::optional<std::string_view> message;
  while (true) {
    const std::optional<std::string_view> key = tokens.Next(quoted);
    if (!key || IsBrace(*key, quoted, '}') || IsBrace(*key, quoted, '{')) return message;
    const std::optional<std::string_view> value = tokens.Next(quoted);
    if (!value || IsBrace(*value, quoted, '}')) return message;
    if (DosUpper(*key) == "MESSAGE") message = *value;
  }
}

}  // namespace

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
