#include "app/state/named_file.h"

#include "platform/cp437.h"
#include "platform/disk/dos_names.h"
#include "platform/dos_error.h"

namespace rorodir {

FileTarget NamedFileTarget(const Disk& disk, const std::string& hostPath) {
  const size_t cut = hostPath.find_last_of('/');
  const std::string folder = cut == 0 ? "/" : hostPath.substr(0, cut);
  const std::string name = hostPath.substr(cut + 1);
  const std::optional<std::string> dosFolder = disk.DosPathOfHostPath(folder);
  if (!dosFolder) {
    throw DosError(error::kPathNotFound, "Path not found",
                   "no drive holds its folder; RORODIR_DRIVE_Z=/ gives one", hostPath);
  }
  FileTarget target;
  target.within = *dosFolder;
  // The name as the host writes it resolves to that entry alone; one code
  // page 437 cannot show takes its short name.
  Text dosName = Cp437FromUtf8(name).value_or(Text());
  if (dosName.empty() || !IsShowableName(dosName) || Cp437ToUtf8(dosName) != name) {
    const ResolvedPath real = disk.Resolve(*dosFolder);
    const std::shared_ptr<const FolderListing> listing =
        real.exists ? disk.Listing(real.hostPath) : nullptr;
    const DosEntry* entry = listing ? listing->ByHostName(name) : nullptr;
    if (entry) dosName = entry->shortName.str();
  }
  target.path = *dosFolder + (dosFolder->ends_with('\\') ? "" : "\\") + dosName;
  // A new name is matched against the folder by short name and ignoring
  // case, as DOS does: on Linux that is another file.
  const ResolvedPath resolved = disk.Resolve(target.path);
  if (resolved.exists && (resolved.components.empty() || resolved.components.back() != name)) {
    throw DosError(error::kPathFileAccessError, "Path/File access error",
                   "another file, " + (resolved.components.empty() ? std::string() : resolved.components.back()) +
                       ", takes that name ignoring case",
                   hostPath);
  }
  return target;
}

}  // namespace rorodir
