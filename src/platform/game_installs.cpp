/*
 * Looks for Quake and Quake 2 in the places where Steam, GOG and data folders keep games.
 * FindInstalls sends those places through one Search, whose Steam and GOG steps turn each into
 * candidate folders, and Candidate decides by the subfolders it finds there. Results keep the
 * order of the calls, and sets of resolved paths shared between the calls drop a folder reached
 * twice. Steam's further libraries come from its configuration text, which SteamLibraryPaths reads
 * token by token through VdfReader.
 */
#include "platform/game_installs.h"

#include <exception>
#include <set>

#include "platform/cp437.h"
#include "platform/disk/host_file.h"
#include "platform/disk/host_folder.h"
#include "platform/home_folder.h"
#include "platform/ascii.h"

namespace rorodir {
namespace {

std::string Join(const std::string& folder, std::string_view name) {
  if (folder.empty() || folder.back() == '/') return folder + std::string(name);
  return folder + "/" + std::string(name);
}

// Shown whole on one line of text.
bool Showable(std::string_view path) {
  // The loop has no step of its own: DecodeUtf8 has to move at past each character. Control
  // characters, 0x00 to 0x1F and 0x7F to 0x9F, are refused because a line break or escape would
  // spoil the line.
  for (size_t at = 0; at < path.size();) {
    const std::optional<char32_t> ch = DecodeUtf8(path, at);
    if (!ch || *ch < 0x20 || (*ch >= 0x7F && *ch < 0xA0)) return false;
  }
  return true;
}

// A listing of a place that may be missing, closed, or anything else.
std::shared_ptr<const FolderListing> TryListing(const std::string& folder) {
  // ReadFolder answers nullptr for an unreadable folder; turning exceptions into nullptr too
  // leaves callers one check to make.
  try {
    return ReadFolder(folder);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Scans host names rather than using Find, which gives one entry and also matches short names: a
// file "id1" could hide a folder "ID1".
bool HoldsFolder(const FolderListing& listing, std::string_view name) {
  for (const DosEntry& entry : listing.entries()) {
    if (entry.kind == EntryKind::kFolder && SameIgnoringAsciiCase(entry.hostName(), name)) return true;
  }
  return false;
}

// A Steam configuration file is small; a larger one is no such file.
constexpr size_t kMaxVdfBytes = 4 << 20;

std::optional<std::string> ReadSmallFile(const std::string& path) {
  try {
    HostReader reader(path);
    // The size is tested again while reading, since a file can grow after its length was taken.
    // Exactly 4 MiB still passes.
    if (reader.Length() > static_cast<int64_t>(kMaxVdfBytes)) return std::nullopt;
    std::string bytes;
    for (std::string chunk; !(chunk = reader.ReadChunk(64 * 1024)).empty();) {
      bytes += chunk;
      if (bytes.size() > kMaxVdfBytes) return std::nullopt;
    }
    return bytes;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// One object must serve a whole search, as the sets that drop repeats live in it.
class Search {
 public:
  // Each candidate folder once, whichever path reaches it first.
  bool FirstVisit(const std::string& folder) {
    const std::optional<std::string> real = RealPath(folder);
    // A path that does not resolve counts as no visit and is not recorded.
    return real && seen_.insert(*real).second;
  }

  void Candidate(const std::string& folder) {
    if (!FirstVisit(folder)) return;
    const std::shared_ptr<const FolderListing> listing = TryListing(folder);
    if (!listing || !Showable(folder)) return;
    // Two separate tests, so a folder holding both "id1" and "baseq2" is entered once for each
    // game. The path stored is the one searched, not the resolved one.
    if (HoldsFolder(*listing, "id1")) found.push_back({GameKind::kQuake, folder});
    if (HoldsFolder(*listing, "baseq2")) found.push_back({GameKind::kQuake2, folder});
  }

  void SteamRoot(const std::string& root) {
    if (!RealPath(root)) return;
    // The root is itself a library, so games in it are found even when neither configuration file
    // can be read.
    std::vector<std::string> libraries{root};
    for (const char* file : {"steamapps/libraryfolders.vdf", "config/libraryfolders.vdf"}) {
      if (const std::optional<std::string> vdf = ReadSmallFile(Join(root, file))) {
        for (std::string& path : SteamLibraryPaths(*vdf)) {
          // A relative path would be taken from the program's working folder, so only absolute
          // ones count.
          if (path.starts_with('/')) libraries.push_back(std::move(path));
        }
      }
    }
    for (const std::string& library : libraries) {
      const std::optional<std::string> real = RealPath(library);
      // Libraries have a set apart from seen_, so that noting one here does not keep the same
      // folder from being tested as a candidate.
      if (!real || !libraries_.insert(*real).second) continue;
      const std::string common = Join(library, "steamapps/common");
      // The re-releases keep the first game's folders beside their own.
      for (const char* game : {"Quake", "Quake/rerelease", "Quake 2", "Quake 2/rerelease"}) {
        Candidate(Join(common, game));
      }
    }
  }

  // ~/GOG Games/Quake..., the game itself or its "game" folder.
  void GogFolder(const std::string& folder) {
    const std::shared_ptr<const FolderListing> listing = TryListing(folder);
    if (!listing) return;
    for (const DosEntry& entry : listing->entries()) {
      // Only the first five letters count: "Quake II" passes, "My Quake" does not.
      if (entry.kind != EntryKind::kFolder || entry.hostName().size() < 5 ||
          !SameIgnoringAsciiCase(entry.hostName().substr(0, 5), "quake")) {
        continue;
      }
      const std::string game = Join(folder, entry.hostName());
      Candidate(game);
      Candidate(Join(game, "game"));
    }
  }

  std::vector<GameInstall> found;

 private:
  std::set<std::string> seen_;
  std::set<std::string> libraries_;
};

// One token of a KeyValues text: a quoted or bare string, or a brace.
struct VdfToken {
  enum Kind { kString, kOpen, kClose, kEnd } kind = kEnd;
  std::string text;
};

// Keeps only a view, so the text must outlive the reader.
class VdfReader {
 public:
  explicit VdfReader(std::string_view text) : text_(text) {}

  VdfToken Next() {
    for (;;) {
      while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
      if (text_.substr(at_, 2) == "//") {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
        continue;
      }
      break;
    }
    if (at_ >= text_.size()) return {};
    const char c = text_[at_];
    if (c == '{' || c == '}') {
      ++at_;
      return {c == '{' ? VdfToken::kOpen : VdfToken::kClose, {}};
    }
    VdfToken token{VdfToken::kString, {}};
    if (c == '"') {
      for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
        // A backslash takes the next character with it, so an escaped quote does not end the
        // string; apart from n and t, that character stands for itself.
        if (text_[at_] == '\\' && at_ + 1 < text_.size()) {
          const char e = text_[++at_];
          token.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        } else {
          token.text += text_[at_];
        }
      }
      ++at_;  // the closing quote
      return token;
    }
    // A bare word stops before a blank, brace or quote and leaves it for the next call. The first
    // character is none of these, so at least one is consumed.
    while (at_ < text_.size() && !IsBlank(text_[at_]) && text_[at_] != '{' && text_[at_] != '}' &&
           text_[at_] != '"') {
      token.text += text_[at_++];
    }
    return token;
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  std::string_view text_;
  size_t at_ = 0;
};

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> SteamLibraryPaths(std::string_view vdf) {
  std::vector<std::string> paths;
  VdfReader reader(vdf);
  int depth = 0;
  // Holds a name until its value arrives. In "libraryfolders" { "0" { "path" "/a" } } each opening
  // brace clears the name before it, so "path" is read as a key at depth 2 and "/a" is kept as its
  // value.
  std::optional<std::string> key;
  for (VdfToken token = reader.Next(); token.kind != VdfToken::kEnd; token = reader.Next()) {
    if (token.kind == VdfToken::kOpen) {
      ++depth;
      key.reset();
    } else if (token.kind == VdfToken::kClose) {
      // A closing brace without its opening ends the reading; paths found so far are still
      // returned.
      if (--depth < 0) break;
      key.reset();
    } else if (!key) {
      key = std::move(token.text);
    } else {
      // A key and its value: "1" "/path" in the outer block (the older
      // layout), "path" "/path" in a numbered block.
      if ((depth == 1 && AllDigits(*key)) || (depth == 2 && SameIgnoringAsciiCase(*key, "path"))) {
        if (!token.text.empty()) paths.push_back(std::move(token.text));
      }
      key.reset();
    }
  }
  return paths;
}

InstallPlaces InstallPlacesFromEnvironment(const std::function<const char*(const char*)>& getenv) {
  InstallPlaces places;
  const char* home = getenv("HOME");
  // An unset, empty or relative HOME falls back to HomeFolderOf; if that has no answer either,
  // home stays empty and FindInstalls skips the places under it.
  if (home && *home == '/') {
    places.home = home;
  } else if (std::optional<std::string> own = HomeFolderOf("")) {
    places.home = *own;
  }
  const char* data = getenv("XDG_DATA_DIRS");
  const std::string_view dirs = data && *data ? data : "/usr/local/share:/usr/share";
  // The end is capped at the text's length, so the last piece needs no colon after it. "/a::/b"
  // gives "/a", an empty piece that the test for a slash drops, then "/b"; start becomes 7, past
  // the length 6, and the loop ends.
  for (size_t start = 0; start <= dirs.size();) {
    const size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string_view dir = dirs.substr(start, end - start);
    if (dir.starts_with('/')) places.dataFolders.emplace_back(dir);
    start = end + 1;
  }
  return places;
}

std::vector<GameInstall> FindInstalls(const InstallPlaces& places) {
  Search search;
  const std::string& home = places.home;
  if (!home.empty()) {
    const std::string flatpak = Join(home, ".var/app/com.valvesoftware.Steam");
    // Several of these may lead to one folder through links; SteamRoot then searches that library
    // once.
    for (const std::string& root :
         {Join(home, ".local/share/Steam"), Join(home, ".steam/steam"), Join(home, ".steam/root"),
          Join(flatpak, ".local/share/Steam"), Join(flatpak, "data/Steam"),
          Join(flatpak, ".steam/steam")}) {
      search.SteamRoot(root);
    }
    search.GogFolder(Join(home, "GOG Games"));
  }
  for (const std::string& data : places.dataFolders) {
    search.Candidate(Join(data, "games/quake"));
    search.Candidate(Join(data, "games/quake2"));
  }
  // Tested last, so installs found in the earlier places come before these.
  if (!home.empty()) {
    search.Candidate(Join(home, ".yq2"));
    search.Candidate(Join(home, ".quakespasm"));
  }
  // found is a member, not a local variable, so without the move it would be copied.
  return std::move(search.found);
}

// Any kind other than kQuake gives "quake2", so a new GameKind needs its own case here.
std::string_view GameWord(GameKind game) { return game == GameKind::kQuake ? "quake" : "quake2"; }

}  // namespace rorodir
