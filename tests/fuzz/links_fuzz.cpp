// A game tree of files, folders and symbolic links built from the input:
// links to files and folders, dangling ones, loops, links up and out of the
// drive, to a file and a folder outside it. The directory search, path
// resolution, the long-name lookup, the map scan with MAPS.LST and the
// report run over it. Checked: no failure but a DosError escapes, every
// listing can be read, every match is an ordinary file, nothing outside the
// drive changes, and no temporary file stays behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/run/map_scan_steps.h"
#include "app/report/report.h"
#include "fuzz_support.h"
#include "platform/dos_error.h"
#include "platform/disk/host_folder.h"

namespace rorodir {
namespace {

namespace fs = std::filesystem;

constexpr const char* kVictim = "precious bytes";

// Outside the drive: a file and a folder that must stay as they are.
const TempFolder& Outside() {
  static TempFolder outside;
  static bool made = false;
  if (!made) {
    outside.WriteFile("victim", kVictim);
    outside.MakeFolder("dir");
    made = true;
  }
  return outside;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

const char* const kFolders[] = {"g", "g/baseq2", "g/baseq2/maps", "g/sub"};
const char* const kNames[] = {"a.bsp", "B.BSP", "maps", "MAPS.LST", "RORODIR.TXT", ".autosave",
                              "loop", "baseq2", "my map.bsp", "x"};

// A link target: inside the tree (relative or absolute), up and out, to the
// outside file or folder, nowhere, or itself.
std::string Target(FuzzedDataProvider& in, const std::string& drive, const std::string& name) {
  switch (in.ConsumeIntegralInRange(0, 9)) {
    case 0: return in.PickValueInArray(kNames);
    case 1: return std::string("../") + in.PickValueInArray(kNames);
    case 2: return drive + "/" + in.PickValueInArray(kFolders) + "/" + in.PickValueInArray(kNames);
    case 3: return drive + "/" + in.PickValueInArray(kFolders);
    case 4: return Outside().path() + "/victim";
    case 5: return Outside().path() + "/dir";
    case 6: return "../../../../../../../../.." + Outside().path() + "/victim";
    case 7: return "/nowhere/at/all";
    case 8: return name;
    default: return ".";
  }
}

void BuildTree(FuzzedDataProvider& in, const std::string& drive) {
  for (const char* folder : kFolders) fs::create_directories(drive + "/" + folder);
  const int entries = in.ConsumeIntegralInRange(0, 16);
  for (int i = 0; i < entries && in.remaining_bytes() > 0; ++i) {
    const std::string folder = drive + "/" + in.PickValueInArray(kFolders);
    const std::string name = in.PickValueInArray(kNames);
    const std::string path = folder + "/" + name;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec))) continue;
    switch (in.ConsumeIntegralInRange(0, 3)) {
      case 0: std::ofstream(path, std::ios::binary) << "IBSP"; break;
      case 1: fs::create_directory(path, ec); break;
      default: (void)!::symlink(Target(in, drive, name).c_str(), path.c_str()); break;
    }
  }
}

void CheckNoTemporaries(const std::string& folder) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    FUZZ_CHECK(!it->path().filename().string().starts_with(kTemporaryPrefix));
  }
}

}  // namespace
}  // namespace rorodir

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rorodir;
  FuzzedDataProvider in(data, size);
  // A machine of its own for each tree: the folder cache trusts a listing
  // for a clock tick, and the tree is rebuilt faster than that.
  FakeMachine fake;
  const std::string drive = fake.driveC->path();
  BuildTree(in, drive);
  Services services(fake.machine);
  FileServices& files = services.files;

  for (const char* folder : kFolders) {
    struct stat st {};
    if (::lstat((drive + "/" + folder).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      FUZZ_CHECK(ReadFolder(drive + "/" + folder) != nullptr);
    }
  }
  // Every match of a search names an ordinary file.
  for (const char* pattern : {"C:\\G\\BASEQ2\\MAPS\\*.BSP", "C:\\G\\*.*", "C:\\G\\SUB\\*.*"}) {
    const std::string folder = std::string(pattern).substr(0, std::string(pattern).rfind('\\') + 1);
    for (Text name = files.FirstMatch(pattern); !name.empty(); name = files.NextMatch()) {
      ResolvedPath r;
      try {
        r = services.machine.disk.Resolve(folder + name);
      } catch (const DosError&) {
        FUZZ_CHECK(!"a match does not resolve");
      }
      struct stat st {};
      FUZZ_CHECK(r.exists && ::stat(r.hostPath.c_str(), &st) == 0 && S_ISREG(st.st_mode));
      FUZZ_CHECK(!LongFileName(services.machine, folder + name, 0).empty());
    }
  }
  // Paths through whatever the tree holds.
  while (in.remaining_bytes() > 0) {
    std::string path = "C:\\G";
    const int parts = in.ConsumeIntegralInRange(1, 4);
    for (int i = 0; i < parts; ++i) path += std::string("\\") + in.PickValueInArray(kNames);
    try {
      services.machine.disk.Resolve(path);
    } catch (const DosError&) {
    }
    (void)LongFileName(services.machine, path, in.ConsumeIntegral<uint8_t>());
    if (in.ConsumeBool()) {
      try {
        files.CreateForWriting(path, 1);
        files.WriteText(1, "written");
        files.Close(1);
      } catch (const DosError&) {
        files.CloseAll();
      }
    }
  }

  AppState state;
  state.gameName = Game::kQuake2;
  state.mapsListAnswer = Answer::kYes;
  state.gameDir = "C:\\G";
  state.gameDrive = "C:\\";
  try {
    files.ChangeDirectory("C:\\G\\BASEQ2\\MAPS");
  } catch (const DosError&) {
  }
  RunMapScan(services, state);
  FinishMapsList(services, state);
  WriteReport(services, state);
  files.CloseAll();

  FUZZ_CHECK(ReadAll(Outside().path() + "/victim") == kVictim);
  size_t outsideEntries = 0;
  for (const auto& e : fs::recursive_directory_iterator(Outside().path())) {
    (void)e;
    ++outsideEntries;
  }
  FUZZ_CHECK(outsideEntries == 2);
  CheckNoTemporaries(drive);
  return 0;
}
