// Short names, long names, path resolution and the directory search over
// arbitrary host names. The pure functions are checked on their own; then
// the names that a host folder can hold are created in one (emptied for
// each input) and found again by their short and long names, by search and
// by the long-name lookup, and arbitrary DOS paths are resolved.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "dos/files.h"
#include "fuzz_support.h"
#include "platform/cp437.h"
#include "platform/dos_error.h"
#include "dos/pattern.h"
#include "platform/disk/dos_names.h"

namespace {

using rorodir::DosUpper;

bool IsValidShortForm(const std::string& name) {
  const size_t dot = name.find('.');
  const size_t base = dot == std::string::npos ? name.size() : dot;
  if (base < 1 || base > 8) return false;
  if (dot != std::string::npos) {
    const size_t ext = name.size() - dot - 1;
    if (ext < 1 || ext > 3 || name.find('.', dot + 1) != std::string::npos) return false;
  }
  for (char c : name) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x20 || b == 0x7F || std::string_view("\\/:*?\"<>| +,;=[]").find(c) != std::string_view::npos) {
      return false;
    }
  }
  return DosUpper(name) == name;
}

bool IsHostName(const std::string& name) {
  return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
         name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rorodir;
  FuzzedDataProvider in(data, size);
  std::vector<std::string> names;
  const size_t wanted = in.ConsumeIntegralInRange<size_t>(1, 12);
  while (names.size() < wanted && in.remaining_bytes() > 0) {
    names.push_back(in.ConsumeRandomLengthString(300));
  }
  std::vector<std::string> paths;
  while (in.remaining_bytes() > 0 && paths.size() < 6) paths.push_back(in.ConsumeRandomLengthString(120));

  // --- the pure functions ---
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  const std::vector<std::string> shortNames = AssignShortNames(sorted);
  FUZZ_CHECK(shortNames.size() == sorted.size());
  FUZZ_CHECK(AssignShortNames(sorted) == shortNames);  // stable
  std::set<std::string> distinct;
  for (size_t i = 0; i < sorted.size(); ++i) {
    const std::string& s = shortNames[i];
    FUZZ_CHECK(IsValidShortForm(s));
    FUZZ_CHECK(distinct.insert(s).second);
    FUZZ_CHECK(MatchesDosPattern("*.*", s));
    FUZZ_CHECK(MatchesDosPattern(s, s));
    FUZZ_CHECK(MatchesDosPattern(DosUpper(s), s));
    if (const auto own = ValidShortName(sorted[i])) {
      FUZZ_CHECK(IsValidShortForm(*own));
    }
    if (const auto longName = SafeLongName(sorted[i])) {
      FUZZ_CHECK(IsShowableName(*longName));
      FUZZ_CHECK(Cp437ToUtf8(*longName) == sorted[i]);
    }
    // Control bytes and their glyphs share codes; anything else converts
    // back as it was.
    const std::optional<std::string> cp = Cp437FromUtf8(sorted[i]);
    const bool control = std::any_of(sorted[i].begin(), sorted[i].end(), [](char c) {
      return static_cast<uint8_t>(c) < 0x20 || c == 0x7F;
    });
    if (cp && !control) FUZZ_CHECK(Cp437ToUtf8(*cp) == sorted[i]);
    FUZZ_CHECK(DosUpper(DosUpper(sorted[i])) == DosUpper(sorted[i]));
  }

  // --- the names a host folder can hold, on the disk ---
  fuzz::Bench& bench = fuzz::Bench::Get();
  const std::string folder = bench.folder() + "/N";
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  std::filesystem::create_directory(folder);
  std::vector<std::string> created;
  for (const std::string& name : sorted) {
    if (!IsHostName(name)) continue;
    const int fd = ::open((folder + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) continue;
    ::close(fd);
    created.push_back(name);
  }
  Services& services = bench.Fresh();
  Disk& disk = bench.fake().machine.disk;
  const std::shared_ptr<const FolderListing> listing = disk.Listing(folder);
  FUZZ_CHECK(listing != nullptr);
  FUZZ_CHECK(listing->entries().size() == created.size());
  for (const DosEntry& e : listing->entries()) {
    FUZZ_CHECK(listing->ByHostName(e.hostName()) == &e);
    FUZZ_CHECK(listing->ByShortName(e.shortName) == &e);
    FUZZ_CHECK(IsValidShortForm(e.shortName.str()));
    if (!e.longName().empty()) FUZZ_CHECK(IsShowableName(e.longName()));
    // Found again under its short name, and under its long name where it
    // has one that no other entry's short name shadows.
    const ResolvedPath byShort = disk.Resolve("C:\\N\\" + e.shortName.str());
    FUZZ_CHECK(byShort.exists && byShort.components.back() == e.hostName());
    if (!e.longName().empty() && e.longName().find_first_of("\\/") == std::string::npos &&
        e.longName() != "." && e.longName() != "..") {
      const ResolvedPath byLong = disk.Resolve("C:\\N\\" + std::string(e.longName()));
      FUZZ_CHECK(byLong.exists);
    }
    const Text lookedUp = LongFileName(services.machine, "C:\\N\\" + e.shortName.str(), 2);
    FUZZ_CHECK(lookedUp.find_first_of("\r\n") == Text::npos);
    FUZZ_CHECK(lookedUp.size() <= 260);
  }
  // The search gives every ordinary file that is not hidden, once.
  size_t visible = 0;
  for (const DosEntry& e : listing->entries()) visible += !e.hidden();
  std::set<Text> found;
  for (Text t = services.files.FirstMatch("C:\\N\\*.*"); !t.empty(); t = services.files.NextMatch()) {
    FUZZ_CHECK(found.insert(t).second);
    FUZZ_CHECK(found.size() <= visible);
  }
  FUZZ_CHECK(found.size() == visible);

  // --- arbitrary DOS paths: resolved or refused, never worse ---
  services.files.ChangeDirectory("C:\\N");
  for (const std::string& path : paths) {
    try {
      const ResolvedPath r = disk.Resolve(path);
      FUZZ_CHECK(r.drive >= 'A' && r.drive <= 'Z');
      FUZZ_CHECK(r.components.size() == r.longNames.size());
    } catch (const DosError&) {
    }
    (void)LongFileName(services.machine, path, 0);
    (void)LongFileName(services.machine, path, 2);
    (void)services.files.FileExists(path);
    (void)services.files.FirstMatch(path);
    try {
      services.files.ChangeDirectory(path);
      services.files.ChangeDirectory("C:\\N");
    } catch (const DosError&) {
    }
  }
  return 0;
}
