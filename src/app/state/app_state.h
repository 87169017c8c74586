#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/state/answers.h"
#include "app/state/failed_steps.h"
#include "app/state/skipped_pack.h"
#include "app/state/tolerant_step.h"
#include "dos/text.h"
#include "gamefiles/map_facts.h"
#include "platform/disk/host_file.h"
#include "platform/disk/disk.h"
#include "platform/game_installs.h"
#include "windows/window_record.h"

namespace rorodir {

// Answers given on the command line, in the form the questions store them;
// each one given skips its question.
struct GivenAnswers {
  std::optional<Game> gameName;          // kQuake or kQuake2
  std::optional<Answer> printAnswer;     // kYes or kNo
  std::optional<Answer> mapsListAnswer;  // kYes or kNo
  std::optional<Answer> viewAnswer;      // kYes or kNo
  std::optional<Text> gameDir;         // code page 437
};

// Where the report goes: its DOS path (code page 437) and its host path
// ("" when the path leads nowhere).
struct ReportPlace {
  Text dosPath;
  std::string hostPath;
};

// Where a listed map came from: a loose file, or an entry of a pack file
// (host paths, as the host names them), and the title MAPS.LST gave it.
struct MapRecord {
  std::string hostFile;   // "" for a pack map, or an entry the scan never reached
  std::string packFile;   // "" for a loose map
  std::string packEntry;  // as stored in the pack: "maps/base1.bsp"
  Text title;             // "" when the list gave it none
  // What the map's header and entities tell (kept with readMapFacts); nullopt
  // when its file was not read: readFailure says why.
  std::optional<MapFacts> facts;
  std::string readFailure;
  Text ownTitle;  // the title the map's facts give (code page 437)
};

// A map of the report that has no line in the map list, and why.
struct LeftOutMap {
  Text name;
  std::string reason;
};

// The map list the scan made, for the run's notes and --json.
struct MapsListFacts {
  std::string hostPath;     // where it is, or would be
  bool begun = false;       // a new list was begun
  bool written = false;     // and put in place
  size_t lines = 0;
  std::vector<LeftOutMap> leftOut;
  std::string otherCase;    // a list in other letter case, read for titles only
  std::string readInstead;  // the pack whose maps.lst the game reads before it
};

// The first failure of each group of work steps.
struct StepFailures {
  StepFailure modFolder;  // the mod folder named is not there
  // The game folder holds no ID1 or BASEQ2: it is no game folder, and the
  // run writes nothing into it.
  StepFailure baseFolder;
  StepFailure mapFolder;  // the first drive step to fail
  // A drive step or a step of the scan failed for a reason other than
  // something not being there: neither the report nor MAPS.LST may be
  // made from what they found.
  StepFailure scan;
  StepFailure report;
  StepFailure mapsList;
  StepFailure print;
  // A map whose facts the host could not read: RORODIR.LST keeps its old
  // copy, as it would be made from them.
  StepFailure details;
};

// Everything the main sequence knows, filled in step by step.
struct AppState {
  GivenAnswers given;
  DrivePlace startDir;           // C:\GAMES: restored at the normal exit
  std::vector<Text> menuItems;   // 3 entries, later 6
  WindowRecord menuBox{3, 5, 7, 15, 1, 2, 0, 2, 7, 7, 15, 3};
  Text menuTitle;
  int16_t sortOrder = 0;
  uint8_t showScrollBar = 0;
  uint8_t highlightAttr = 0x17;  // light grey on blue
  int16_t menuChoice = 0;
  Game gameName = Game::kNone;
  Answer printAnswer = Answer::kNone;
  Answer mapsListAnswer = Answer::kNone;  // kNotForQuake for Quake
  Answer viewAnswer = Answer::kNone;
  Text gameDir;
  // A host path given for gameDir that code page 437 cannot write (UTF-8):
  // the folder the given gameDir stands for, named by the drive table.
  std::optional<std::string> givenHostDir;
  // Where the directory line looks for the game to propose, and whose home
  // a typed ~ is; the default searches nothing.
  InstallPlaces installPlaces;
  Text gameDrive;                // "C:\" of gameDir, or of the current drive
  uint16_t clusterBytes = 0;
  // 64-bit: the free space of today's drives does not fit 32 bits.
  int64_t totalBytes = 0;
  int64_t freeBytes = 0;
  // The host could not say the free space: the report leaves the figure out.
  StepFailure freeSpaceFailure;
  uint32_t mapCount = 0;
  // Entries 1..mapCount at [0..mapCount-1]; empty while the list is not
  // made (never with 0 maps).
  std::vector<Text> mapNames;
  // Options: the maps in the base folder's pack files are listed after the
  // loose ones; Quake 2's MAPS.LST gives each map its title.
  bool listPacks = false;
  bool listTitles = false;
  // Each map's facts (format, starts, monsters) are read into its record:
  // with --titles or --details when the records are kept.
  bool readMapFacts = false;
  // RORODIR.LST is written beside the report.
  bool listDetails = false;
  // The mod folder (code page 437, as given) that stands in for ID1 or
  // BASEQ2; "" for none.
  Text modName;
  // Without listPacks, when no loose map was found: the maps in the base
  // folder's packs, which the option would list.
  uint32_t unlistedPackMaps = 0;
  // Packs whose maps were not listed, each with its reason.
  std::vector<SkippedPack> skippedPacks;
  // Progress settings.
  uint8_t barRow = 23;
  uint8_t barLeft = 20;
  uint8_t barRight = 60;
  int32_t barTotal = 0;
  int32_t barStart = 0;
  int32_t barEnd = 0;
  int32_t barElapsed = 0;
  // The map folder could not be entered: the game has no loose maps.
  bool mapFolderMissing = false;
  // The report's place, and the one this run put in place; printing and
  // the viewer read no other.
  ReportPlace reportPlace;
  std::optional<FileIdentity> writtenReport;
  // Where the user named the report and the map list to go instead of the
  // game's folders (absolute host paths, UTF-8), or the report to standard
  // output: its bytes are kept here once every step that made them
  // completed, for the caller to send.
  std::optional<std::string> reportFile;
  bool reportToOutput = false;
  std::optional<std::string> reportBytes;
  std::optional<std::string> mapsListFile;
  // Where RORODIR.LST goes (with listDetails), beside the report.
  ReportPlace detailsPlace;
  StepFailures failures;
  // What the run says on standard error when it is over.
  FailedSteps failedSteps;
  // Kept only when recordMaps is set (--json): for each entry of mapNames,
  // where it came from and its MAPS.LST title.
  bool recordMaps = false;
  std::vector<MapRecord> mapRecords;
  MapsListFacts listFacts;
};

inline constexpr const char* kTitleLine = "MERIDANE'S QUAKE & QUAKE2 MAP PRINTER";
inline constexpr const char* kContactLine = "meridane@example.com";
inline constexpr const char* kAuthorLine = "MERIDANE";

}  // namespace rorodir
