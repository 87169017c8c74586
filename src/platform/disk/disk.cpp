#include "platform/disk/disk.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <array>
#include <cstring>
#include <filesystem>

#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "platform/disk/dos_names.h"

namespace rorodir {
namespace {

std::string Normalise(std::string folder) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(folder, ec);
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// A path that cannot be resolved is kept as it is, so the drive comparison can still go by its
// text.
std::string RealOrSame(const std::string& path) { return RealPath(path).value_or(path); }

std::vector<std::string> SplitDosPath(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// The same split as views into path, which must outlive them.
std::vector<std::string_view> SplitDosPathViews(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  // Runs one step past the last character so that the end closes a part just as a separator does:
  // A\B gives A at i = 1 and B at i = 3. Empty parts, from doubled or trailing separators, are
  // dropped.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\' || path[i] == '/') {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Splits at the slash alone, unlike the DOS splitters: a backslash is an ordinary character in a
// Linux file name.
std::vector<std::string> SplitHostPath(std::string_view rel) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < rel.size()) {
    size_t slash = rel.find('/', start);
    if (slash == std::string_view::npos) slash = rel.size();
    if (slash > start) parts.emplace_back(rel.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

void AppendName(std::string& folder, std::string_view name) {
  if (folder != "/") folder += '/';
  folder += name;
}

EntryKind KindOf(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return EntryKind::kFile;
  if (S_ISDIR(st.st_mode)) return EntryKind::kFolder;
  return EntryKind::kOther;
}

// A name's spellings that differ from it only in the case of its ASCII
// letters, each looked at in byte order (upper case first at each letter)
// until look returns true. Few letters only, as 8.3 names mostly have:
// nullopt, and nothing looked at, for more letters or a byte past ASCII.
constexpr size_t kMostLetters = 5;  // 32 looks, about what a small listing costs

template <typename Look>
std::optional<bool> AnyCaseSpelling(std::string_view name, Look&& look) {
  std::array<size_t, kMostLetters> letterAt{};
  size_t letters = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x80) return std::nullopt;
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') {
      if (letters == kMostLetters) return std::nullopt;
      letterAt[letters++] = i;
    }
  }
  std::string spelling(name);
  // Bit k of the count, from the highest, sets the k-th letter in lower
  // case: counting up goes through the spellings in byte order.
  for (uint32_t lower = 0; lower < (1u << letters); ++lower) {
    for (size_t k = 0; k < letters; ++k) {
      const char c = static_cast<char>(name[letterAt[k]] & ~0x20);
      spelling[letterAt[k]] = (lower >> (letters - 1 - k)) & 1 ? static_cast<char>(c | 0x20) : c;
    }
    if (look(std::string_view(spelling))) return true;
  }
  return false;
}

// True when no entry of folder that upper-cases as name does comes before
// it in byte order: then a name that is a valid 8.3 name in other case is
// its upper-cased self as a short name, with no listing of the folder. A
// look that fails, or a name of many letters, answers false and the folder
// is listed instead.
bool NoCaseTwinBefore(const std::string& folder, std::string_view name) {
  bool twin = false;
  const std::optional<bool> stopped = AnyCaseSpelling(name, [&](std::string_view spelling) {
    if (spelling == name) return true;
    struct stat st {};
    std::string path = folder;
    AppendName(path, spelling);
    twin = ::stat(path.c_str(), &st) == 0 || !IsHostAbsence(errno);
    return twin;
  });
  return stopped.has_value() && !twin;
}

// Linux has no drive letters: say which setting would give one.
[[noreturn]] void NoDrive(char letter) {
  letter = static_cast<char>(DosUpperChar(static_cast<uint8_t>(letter)));
  std::string reason = "no such drive";
  // Only a letter has a variable that could map it; anything else keeps the plain reason.
  if (letter >= 'A' && letter <= 'Z') {
    reason = std::string("drive ") + letter + ": is not mapped; set RORODIR_DRIVE_" + letter;
  }
  throw DosError(error::kDeviceUnavailable, "Device unavailable", std::move(reason));
}

// hostPath: the folder as far as it was found, and the rest as written.
[[noreturn]] void NoPath(std::string hostPath, int hostErrno = ENOENT) {
  throw DosError(error::kPathNotFound, "Path not found", std::strerror(hostErrno),
                 std::move(hostPath));
}

// Builds the path for an error message: with folder /dos/games and parts Q2 and PAKS still to
// come, it gives /dos/games/Q2/PAKS. Nothing is looked up.
std::string RestAsWritten(std::string folder, const std::vector<std::string_view>& parts,
                          size_t from) {
  for (size_t k = from; k < parts.size(); ++k) AppendName(folder, Cp437ToUtf8(parts[k]));
  return folder;
}

}  // namespace

DriveTable DriveTableFromEnvironment(
    const std::function<const char*(const char*)>& getenv) {
  DriveTable table;
  table[25].assign(1, '/');
  for (int i = 0; i < 26; ++i) {
    std::string name = "RORODIR_DRIVE_";
    name += static_cast<char>('A' + i);
    if (const char* value = getenv(name.c_str())) {
      table[i] = *value ? Normalise(value) : std::string();
    }
  }
  return table;
}

Disk::Disk(DriveTable drives, std::string hostWorkingDirectory)
    : drives_(std::move(drives)) {
  // The working directory comes without symbolic links; compare it with
  // the drive folders resolved the same way.
  const std::string cwd = RealOrSame(Normalise(std::move(hostWorkingDirectory)));
  if (std::optional<HeldPath> held = DriveHolding(cwd)) {
    currentDrive_ = held->drive;
    current_[Index(held->drive)] = std::move(held->components);
  } else {
    // Outside every drive: the first drive there is, at its root.
    for (int i = 0; i < 26; ++i) {
      if (!drives_[i].empty()) {
        currentDrive_ = static_cast<char>('A' + i);
        break;
      }
    }
  }
}

// Finds the drive whose resolved folder is the longest one containing the path, and the host names
// below it. realHostPath must be resolved already, because the drive folders are resolved here
// before the texts are compared.
std::optional<Disk::HeldPath> Disk::DriveHolding(std::string_view realHostPath) const {
  std::optional<HeldPath> held;
  size_t best = 0;
  for (int i = 0; i < 26; ++i) {
    if (drives_[i].empty()) continue;
    const std::string root = RealOrSame(drives_[i]);
    const std::string_view path = realHostPath;
    // The slash after the root is checked so that /dos does not hold /dosgames.
    const bool under = root == "/" || path == root ||
                       (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                        path[root.size()] == '/');
    // Only a longer root replaces the one found, so two letters on the same folder give the
    // earlier. With C: at /dos and Z: at /, the path /dos/games scores 5 against 2 and comes back
    // as C: with [games].
    if (under && root.size() + 1 > best) {
      best = root.size() + 1;
      held = HeldPath{static_cast<char>('A' + i),
                      SplitHostPath(path.substr(root == "/" ? 1 : root.size()))};
    }
  }
  return held;
}

// Gives nullopt when no drive holds the path. The path is resolved first, so one that goes through
// a symbolic link is named by where it really leads.
std::optional<std::string> Disk::DosPathOfHostPath(std::string_view hostPath) const {
  const std::string real = RealOrSame(Normalise(std::string(hostPath)));
  std::optional<HeldPath> held = DriveHolding(real);
  if (!held) return std::nullopt;
  // Each name as the host writes it, which resolves to that entry alone;
  // a name code page 437 cannot write takes its short name, which depends
  // on its neighbours and so is read only when needed.
  std::string out(1, held->drive);
  out += ':';
  std::string folder = DriveFolder(held->drive);
  for (const std::string& c : held->components) {
    std::optional<std::string> name = Cp437FromUtf8(c);
    // The round trip must give the same bytes back; otherwise the DOS name would lead to another
    // host name, or to none.
    if (!name || !IsShowableName(*name) || Cp437ToUtf8(*name) != c) {
      std::shared_ptr<const FolderListing> listing = Listing(folder);
      const DosEntry* e = listing ? listing->ByHostName(c) : nullptr;
      name = e ? e->shortName.str() : name.value_or(c);
    }
    out += '\\';
    out += *name;
    folder = Join(folder, c);
  }
  // The loop puts a backslash before each name, so only the bare root still lacks one: C: becomes
  // C:\.
  if (held->components.empty()) out += '\\';
  return out;
}

int Disk::Index(char letter) {
  // Not toupper: under a Turkish locale that leaves i as it is.
  const int c = static_cast<unsigned char>(DosUpperChar(static_cast<uint8_t>(letter)));
  return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

bool Disk::DriveExists(char letter) const {
  const int i = Index(letter);
  return i >= 0 && !drives_[i].empty();
}

void Disk::SelectDrive(char letter) {
  if (!DriveExists(letter)) NoDrive(letter);
  currentDrive_ = static_cast<char>('A' + Index(letter));
}

const std::string& Disk::DriveFolder(char letter) const {
  static const std::string none;
  const int i = Index(letter);
  return i >= 0 ? drives_[i] : none;
}

std::shared_ptr<const FolderListing> Disk::Listing(const std::string& hostFolder) const {
  errno = 0;
  std::shared_ptr<const FolderListing> listing = cache_.Get(hostFolder);
  // A folder that is not there is no listing; one the host fails to read
  // (no descriptor, no memory, an I/O error) is no empty folder either.
  if (!listing && errno != 0 && !IsHostAbsence(errno)) ThrowHostError(errno, false);
  if (afterListing) {
    const int held = errno;
    afterListing(hostFolder);
    errno = held;
  }
  return listing;
}

// Joins the stored host names as they are, with no lookup, so the result may name a folder that
// has since gone.
std::string Disk::HostFolderOf(char drive, const std::vector<std::string>& components) const {
  std::string path = DriveFolder(drive);
  for (const std::string& c : components) path = Join(path, c);
  return path;
}

std::optional<std::string> Disk::DosPathOf(char drive, const std::vector<std::string>& components,
                                           bool longNames) const {
  std::string folder = DriveFolder(drive);
  if (folder.empty()) return std::nullopt;
  std::string out;
  for (const std::string& c : components) {
    // A valid 8.3 name is its upper-cased self unless a case twin came
    // first (no alias repeats a name taken): a deep path does not list
    // every folder on its way.
    if (!longNames && !cache_.Get(folder, false)) {
      const HostNameLook look = LookAtHostName(c);
      if (look.own == c || (!look.own.view().empty() && NoCaseTwinBefore(folder, c))) {
        out += '\\';
        out += look.own.view();
        folder = Join(folder, c);
        continue;
      }
    }
    std::shared_ptr<const FolderListing> listing = Listing(folder);
    const DosEntry* e = listing ? listing->ByHostName(c) : nullptr;
    if (!e) return std::nullopt;
    out += '\\';
    out += longNames ? e->ShownName() : e->shortName.view();
    folder = Join(folder, c);
  }
  return out.empty() ? "\\" : out;
}

// Completes a relative path with its drive and directory, for text only: the names given need not
// exist. With C: in \GAMES, ..\Q2 becomes C:\Q2, and C: alone becomes C:\GAMES.
std::string Disk::WholePath(std::string_view dosPath) const {
  char drive = currentDrive_;
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') {
    drive = static_cast<char>(DosUpperChar(static_cast<uint8_t>(rest[0])));
    rest.remove_prefix(2);
  }
  const bool whole = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  // Returned unchanged: an empty path, one whose names start at the root (with or without a
  // drive), and one on a drive that does not exist.
  if (dosPath.empty() || whole || !DriveExists(drive)) return std::string(dosPath);
  const int i = Index(drive);
  std::vector<std::string> names;
  if (std::optional<std::string> here = DosPathOf(drive, current_[i], true)) {
    names = SplitDosPath(*here);
  } else {
    for (const std::string& c : current_[i]) names.push_back(Cp437FromUtf8(c).value_or(c));
  }
  for (std::string_view part : SplitDosPathViews(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.emplace_back(part);
  }
  std::string out(1, static_cast<char>('A' + i));
  out += ':';
  for (const std::string& name : names) out += "\\" + name;
  if (names.empty()) out += '\\';
  return out;
}

std::string Disk::CurrentDirectory(char drive) const {
  const int i = Index(drive ? drive : currentDrive_);
  if (i < 0 || drives_[i].empty()) return "\\";
  if (std::optional<std::string> dos = DosPathOf(static_cast<char>('A' + i), current_[i], false)) {
    return *dos;
  }
  // The folder went away under us: show what we remember.
  std::string out;
  for (const std::string& c : current_[i]) {
    out += '\\';
    out += Cp437FromUtf8(c).value_or(c);
  }
  return out.empty() ? "\\" : out;
}

std::string Disk::CurrentDriveAndDirectory() const {
  // With every drive removed there is no current drive to name.
  if (!DriveExists(currentDrive_)) NoDrive(currentDrive_);
  return std::string(1, currentDrive_) + ":" + CurrentDirectory();
}

std::optional<FileSystemSpace> Disk::QueryFreeSpace(const std::string& hostFolder) const {
  if (freeSpaceFault != 0) {
    errno = freeSpaceFault;
    return std::nullopt;
  }
  return SpaceOfFileSystem(hostFolder);
}

std::unique_ptr<ReplacingWriter> Disk::OpenReplacing(const std::string& hostPath, char drive,
                                                     const std::string& boundary) const {
  const std::string& folder = DriveFolder(drive);
  // A letter without a drive has an empty folder, so it is refused before any writer is made.
  if (folder.empty()) NoDrive(drive);
  return std::make_unique<ReplacingWriter>(hostPath, writeFault, folder, boundary);
}

std::optional<Disk::Match> Disk::FindEntry(const std::string& hostFolder,
                                           std::string_view name) const {
  auto fromListing = [&](const FolderListing& listing) -> std::optional<Match> {
    const DosEntry* e = listing.Find(name);
    if (!e) return std::nullopt;
    return Match{std::string(e->hostName()), std::string(e->ShownName()), e->kind};
  };
  // A listing in hand answers everything; without one an exact name costs
  // one look, not a whole folder.
  if (std::shared_ptr<const FolderListing> held = cache_.Get(hostFolder, false)) {
    return fromListing(*held);
  }
  if (IsShowableName(name)) {
    const std::string host = Cp437ToUtf8(name);
    struct stat st {};
    if (::stat(Join(hostFolder, host).c_str(), &st) == 0) {
      return Match{host, std::string(name), KindOf(st)};
    }
    // A valid 8.3 name in any case names the first entry in byte order
    // that upper-cases as it does (it holds that short name; no alias has
    // one without a tilde), or, with none there, no entry at all: a few
    // looks for its spellings instead of a listing of the folder.
    const std::string upper = DosUpper(name);
    if (ValidShortName(upper) == upper && upper.find('~') == std::string::npos) {
      std::optional<Match> found;
      bool failed = false;
      const std::optional<bool> stopped = AnyCaseSpelling(upper, [&](std::string_view spelling) {
        std::string path = hostFolder;
        AppendName(path, spelling);
        if (::stat(path.c_str(), &st) == 0) {
          found = Match{std::string(spelling), std::string(spelling), KindOf(st)};
          return true;
        }
        failed = !IsHostAbsence(errno);
        return failed;
      });
      if (stopped.has_value() && !failed) return found;
    }
  }
  std::shared_ptr<const FolderListing> listing = Listing(hostFolder);
  if (!listing) return std::nullopt;
  return fromListing(*listing);
}

ResolvedPath Disk::Resolve(std::string_view dosPath, bool withLongNames) const {
  ResolvedPath r;
  r.drive = currentDrive_;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    r.drive = static_cast<char>(DosUpperChar(static_cast<uint8_t>(dosPath[0])));
    dosPath.remove_prefix(2);
  }
  if (!DriveExists(r.drive)) NoDrive(r.drive);
  const int i = Index(r.drive);
  const bool absolute = !dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/');
  if (!absolute) {
    r.components = current_[i];
    std::optional<std::string> here;
    if (withLongNames) here = DosPathOf(r.drive, r.components, true);
    if (here) {
      r.longNames = SplitDosPath(*here);
    } else {
      // Not asked for, or a folder on the way cannot be listed: the names
      // as they are.
      for (const std::string& c : r.components) r.longNames.push_back(Cp437FromUtf8(c).value_or(c));
    }
  }
  std::string folder = HostFolderOf(r.drive, r.components);
  r.exists = true;
  r.kind = EntryKind::kFolder;
  const std::vector<std::string_view> parts = SplitDosPathViews(dosPath);
  r.components.reserve(r.components.size() + parts.size());
  r.longNames.reserve(r.longNames.size() + parts.size());
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string_view part = parts[k];
    const bool last = k + 1 == parts.size();
    if (r.kind != EntryKind::kFolder) NoPath(RestAsWritten(folder, parts, k), ENOTDIR);
    if (part == ".") continue;
    if (part == "..") {
      if (!r.components.empty()) {
        r.components.pop_back();
        r.longNames.pop_back();
      }
      folder = HostFolderOf(r.drive, r.components);
      continue;
    }
    std::optional<Match> m = FindEntry(folder, part);
    if (!m) {
      if (!last) NoPath(RestAsWritten(folder, parts, k));
      r.components.push_back(Cp437ToUtf8(part));
      r.longNames.emplace_back(part);
      r.exists = false;
      r.kind = EntryKind::kOther;
      AppendName(folder, r.components.back());
      break;
    }
    AppendName(folder, m->hostName);
    r.components.push_back(std::move(m->hostName));
    r.longNames.push_back(std::move(m->longName));
    r.kind = m->kind;
  }
  r.hostPath = folder;
  return r;
}

// Gives the drive and its components in the form the first ChangeDirectory takes, so a caller can
// note a place and return to it later.
DrivePlace Disk::Here() const {
  if (!DriveExists(currentDrive_)) NoDrive(currentDrive_);
  return DrivePlace{currentDrive_, current_[Index(currentDrive_)]};
}

// Goes back by stored host names, without matching DOS names again. The folder may have gone in
// the meantime, so the host is asked first. The current drive stays selected.
void Disk::ChangeDirectory(const DrivePlace& place) {
  if (!DriveExists(place.drive)) NoDrive(place.drive);
  const std::string folder = HostFolderOf(place.drive, place.components);
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0) NoPath(folder, errno);
  if (!S_ISDIR(st.st_mode)) NoPath(folder, ENOTDIR);
  current_[Index(place.drive)] = place.components;
}

void Disk::ChangeDirectory(std::string_view dosPath) {
  const ResolvedPath r = Resolve(dosPath);
  struct stat st {};
  // Resolve accepts a missing last name, which is no place to change to.
  if (!r.exists) NoPath(r.hostPath);
  // Resolve may have answered from a listing in hand, so the host itself is asked before anything
  // changes. The directory is stored last: a failed change leaves the old one in place.
  if (::stat(r.hostPath.c_str(), &st) != 0) NoPath(r.hostPath, errno);
  if (!S_ISDIR(st.st_mode)) NoPath(r.hostPath, ENOTDIR);
  current_[Index(r.drive)] = r.components;
}

}  // namespace rorodir
