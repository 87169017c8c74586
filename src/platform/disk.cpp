/*
 * Turns DOS paths into host paths by their text and keeps a current directory for each drive. The
 * constructor picks the start drive from the process's working directory; after that HostPath
 * joins a drive's folder, its current directory and the names given, and ChangeDirectory stores
 * the result only if it is a folder. Current directories are held as host paths below the drive's
 * folder and become code page 437 only when shown.
 */
#include "platform/disk.h"

#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_error.h"

namespace rorodir {
namespace {

std::string Normalise(std::string folder) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(folder, ec);
  // Folds "." and ".." by text, without asking the host, so symbolic links stay as they are.
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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

std::string JoinHost(const std::string& root, const std::string& rel) {
  if (rel.empty()) return root;
  return root == "/" ? "/" + rel : root + "/" + rel;
}

}  // namespace

DriveTable DriveTableFromEnvironment(
    const std::function<const char*(const char*)>& getenv) {
  DriveTable table;
  table[25] = "/";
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
  const std::string cwd = Normalise(std::move(hostWorkingDirectory));
  size_t best = 0;
  for (int i = 0; i < 26; ++i) {
    const std::string& root = drives_[i];
    if (root.empty()) continue;
    // The slash test keeps /dos from claiming /dosgames.
    const bool under = root == "/" || cwd == root ||
                       (cwd.size() > root.size() && cwd.compare(0, root.size(), root) == 0 &&
                        cwd[root.size()] == '/');
    // The longest folder wins; on a tie the earlier letter stays, as only a longer one replaces
    // it. With C: at /dos and Z: at /, a start in /dos/games scores 5 for C: and 2 for Z:, so C:
    // starts in games.
    if (under && root.size() + 1 > best) {
      best = root.size() + 1;
      currentDrive_ = static_cast<char>('A' + i);
      std::string rel = cwd.substr(root == "/" ? 1 : root.size());
      while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
      current_[i] = rel;
    }
  }
}

int Disk::Index(char letter) {
  // toupper is undefined for a negative char, which a byte from 80h up can be; hence the cast.
  const int c = std::toupper(static_cast<unsigned char>(letter));
  return c >= 'A' && c <= 'Z' ? c - 'A' : -1;
}

bool Disk::DriveExists(char letter) const {
  const int i = Index(letter);
  return i >= 0 && !drives_[i].empty();
}

void Disk::SelectDrive(char letter) {
  if (!DriveExists(letter)) throw DosError(error::kDeviceUnavailable, "Device unavailable");
  currentDrive_ = static_cast<char>('A' + Index(letter));
}

const std::string& Disk::DriveFolder(char letter) const {
  // The result is a reference, so the empty answer needs an object that outlives the call.
  static const std::string none;
  const int i = Index(letter);
  return i >= 0 ? drives_[i] : none;
}

std::string Disk::CurrentDirectory(char drive) const {
  const int i = Index(drive ? drive : currentDrive_);
  std::string out = "\\";
  if (i < 0) return out;
  const std::string cp = Cp437FromUtf8(current_[i]).value_or(current_[i]);
  for (char c : cp) out += c == '/' ? '\\' : c;
  return out;
}

std::string Disk::CurrentDriveAndDirectory() const {
  return std::string(1, currentDrive_) + ":" + CurrentDirectory();
}

std::string Disk::HostPath(std::string_view dosPath) const {
  char drive = currentDrive_;
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    drive = dosPath[0];
    dosPath.remove_prefix(2);
  }
  if (!DriveExists(drive)) throw DosError(error::kDeviceUnavailable, "Device unavailable");
  const int i = Index(drive);
  std::vector<std::string> parts;
  const bool absolute = !dosPath.empty() && (dosPath[0] == '\\' || dosPath[0] == '/');
  if (!absolute) parts = SplitDosPath(current_[i]);
  for (std::string& part : SplitDosPath(dosPath)) {
    if (part == ".") continue;
    if (part == "..") {
      // At the drive's root there is nothing to remove and ".." does nothing. With C: at /dos and
      // in games, ..\Q2 goes from [games] to [] to [Q2], which gives /dos/Q2.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    // Names taken from current_ are host names already; only the typed ones need converting.
    parts.push_back(Cp437ToUtf8(part));
  }
  std::string rel;
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k) rel += '/';
    rel += parts[k];
  }
  return JoinHost(drives_[i], rel);
}

void Disk::ChangeDirectory(std::string_view dosPath) {
  char drive = currentDrive_;
  if (dosPath.size() >= 2 && dosPath[1] == ':') drive = dosPath[0];
  const std::string host = HostPath(dosPath);
  if (!IsFolder(host)) throw DosError(error::kPathNotFound, "Path not found");
  // HostPath has thrown for an unknown drive by now, so the index is valid.
  const int i = Index(drive);
  const std::string& root = drives_[i];
  std::string rel = host.substr(root == "/" ? 1 : root.size());
  while (!rel.empty() && rel.front() == '/') rel.erase(0, 1);
  current_[i] = rel;
}

}  // namespace rorodir
