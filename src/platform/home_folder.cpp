/*
 * Replaces a leading tilde in a path: the expansion cuts out the user name and passes it to a
 * caller-supplied lookup, whose signature the password database search here fits.
 */
#include "platform/home_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace rorodir {

std::optional<std::string> HomeFolderOf(std::string_view user) {
  if (user.empty()) {
    // An empty HOME counts as unset and falls through to the database.
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
  }
  const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 4096);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const std::string name(user);
    const int problem = user.empty()
                            ? ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)
                            : ::getpwnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    // The entry's strings did not fit; from 4096 bytes, eight doublings reach the 1 MiB cap.
    if (problem == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // An unknown user can give a zero result with found left null.
    if (problem != 0 || !found || !found->pw_dir || !*found->pw_dir) return std::nullopt;
    // pw_dir points into buffer, so it is copied out.
    return std::string(found->pw_dir);
  }
}

std::string ExpandTilde(std::string_view path, const HomeLookup& homeOf) {
  if (!path.starts_with('~')) return std::string(path);
  const size_t slash = path.find('/');
  // For "~bob/q2" slash is 4, giving the three characters "bob"; "~/q2" gives "".
  const std::string_view user = path.substr(1, slash == std::string_view::npos ? path.npos : slash - 1);
  const std::optional<std::string> home = homeOf(user);
  if (!home) return std::string(path);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  // "~/q2" under a home of "/" or "/home/me/" has one slash.
  std::string base = *home;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  if (base == "/" && !rest.empty()) return std::string(rest);
  return base + std::string(rest);
}

}  // namespace rorodir
