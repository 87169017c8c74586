/*
 * Converts between host paths and the text a user types or is shown. ProposedDirectory shortens an
 * install's path for the directory line, and DirectoryAnswer expands such a line again, so the
 * tilde form of one must stay readable by the other. The listing functions keep the order of the
 * installs they are given and filter by game; no state is shared.
 */
#include "app/run/found_installs.h"

#include "dos/console.h"
#include "platform/cp437.h"

namespace rorodir {
namespace {

constexpr size_t kMaxLine = 255;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

bool StartsHostPath(std::string_view text) {
  return text.starts_with('/') || text.starts_with('~');
}

}  // namespace

TypedDirectory DirectoryAnswer(std::string_view line, const HomeLookup& homeOf) {
  size_t start = 0;
  while (start < line.size() && IsBlank(line[start])) ++start;
  std::string_view rest = line.substr(start);
  std::string_view host;
  if (StartsHostPath(rest)) {
    // Taken to the end of the line, commas and trailing blanks included, since both may belong to
    // a host name.
    host = rest;
  } else if (!rest.empty() && (rest[0] == '\'' || rest[0] == '"')) {
    // As a file manager pastes a path: one pair of quotes around it.
    size_t end = rest.size();
    while (end > 1 && IsBlank(rest[end - 1])) --end;
    // Blanks after the closing quote are not counted: "/games/q2" with two blanks behind it gives
    // /games/q2. A lone quote leaves end at 1 and inner empty, so the line falls through to the
    // DOS answer.
    const std::string_view inner = rest.substr(1, end >= 2 ? end - 2 : 0);
    if (end >= 2 && rest[end - 1] == rest[0] && StartsHostPath(inner)) host = inner;
  }
  if (host.empty()) return {TextAnswer(line), std::nullopt};
  const std::string path = ExpandTilde(Cp437ToUtf8(host), homeOf);
  if (std::optional<std::string> cp437 = Cp437FromUtf8(path)) return {*cp437, std::nullopt};
  // Shown with a ? for each character the code page lacks; the host
  // path stands for it.
  Text shown;
  for (size_t at = 0; at < path.size();) {
    // DecodeUtf8 must move at forward, as the loop has no step of its own; bytes that do not
    // decode also become a ?.
    const std::optional<char32_t> ch = DecodeUtf8(path, at);
    shown += static_cast<char>(ch ? UnicodeToCp437(*ch).value_or('?') : '?');
  }
  return {shown, path};
}

HomeLookup HomeLookupFor(const std::string& home) {
  // home is captured by value, so the lookup may outlive the caller's string.
  return [home](std::string_view user) -> std::optional<std::string> {
    if (!user.empty()) return HomeFolderOf(user);
    if (home.empty()) return std::nullopt;
    return home;
  };
}

Text ProposedDirectory(const std::vector<GameInstall>& installs, std::string_view gameName,
                       const std::string& home) {
  const std::optional<GameKind> game = GameOfName(gameName);
  if (!game) return {};
  for (const GameInstall& install : installs) {
    if (install.game != *game) continue;
    std::string path = install.hostPath;
    // The slash test keeps /home/anna/q from matching the home /home/ann; /home/ann/q becomes ~/q.
    // A home of "/" is never shortened.
    if (home.size() > 1 && path.size() > home.size() && path.starts_with(home) &&
        path[home.size()] == '/') {
      path = "~" + path.substr(home.size());
    }
    const std::optional<std::string> cp437 = Cp437FromUtf8(path);
    // Measured after shortening and conversion. An install that fails either test is passed over
    // and the next one of the game is tried.
    if (cp437 && cp437->size() <= kMaxLine) return *cp437;
  }
  return {};
}

std::string FoundInstallsText(const std::vector<GameInstall>& installs,
                              std::optional<GameKind> game) {
  std::string out;
  for (const GameInstall& install : installs) {
    if (game && install.game != *game) continue;
    out += std::string(GameWord(install.game)) + "\t" + install.hostPath + "\n";
  }
  return out;
}

std::string ReadyDirValues(const std::vector<GameInstall>& installs, std::optional<GameKind> game) {
  std::string out;
  for (const GameInstall& install : installs) {
    if (game && install.game != *game) continue;
    out += "\n  ";
    // Without a game filter the lines may mix games, so each must name its own to be usable alone.
    if (!game) out += "--game=" + std::string(GameWord(install.game)) + " ";
    out += "--dir=" + ShellWord(install.hostPath);
  }
  if (out.empty()) return out;
  return "; found here:" + out;
}

std::optional<GameKind> GameOfName(std::string_view gameName) {
  if (gameName == "QUAKE") return GameKind::kQuake;
  if (gameName == "QUAKE2") return GameKind::kQuake2;
  return std::nullopt;
}

std::string ShellWord(std::string_view word) {
  bool plain = !word.empty();
  for (const char c : word) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      std::string_view("/._+-,:@%=").find(c) != std::string_view::npos;
    plain = plain && safe;
  }
  if (plain) return std::string(word);
  std::string out = "'";
  // A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
  // reopens them: it's becomes 'it'\''s'. An empty word becomes ''.
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace rorodir
