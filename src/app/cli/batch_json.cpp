#include "app/cli/batch_json.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "platform/cp437.h"
#include "platform/dos_error.h"

namespace rorodir {
namespace {

// The fields in the order the manual page gives them.
using json = nlohmann::ordered_json;

// DOS texts are code page 437; host paths go as the host gave them.
std::string Shown(std::string_view cp437) { return Cp437ToUtf8(cp437); }

json HostPath(const std::string& path) { return path.empty() ? json(nullptr) : json(path); }

// What the map's header and entities tell; a map not read at all has the
// fields of one with nothing in it, and its reason.
void AddFacts(json& map, const MapRecord& record) {
  const MapFacts facts = record.facts.value_or(MapFacts());
  const EntityCounts& counts = facts.counts;
  map["format"] = MapFormatName(facts.format);
  map["loads"] = facts.loads;
  map["starts"] = {{"single", counts.singleStarts},
                   {"deathmatch", counts.deathmatchStarts},
                   {"coop", counts.coopStarts}};
  map["monsters"] = counts.monsters;
  map["entities"] = counts.entities;
  map["kind"] = MapKindName(facts.kind);
  if (!record.facts) {
    // Not read at all: the scan failed before the facts were read.
    map["reason"] = record.readFailure.empty() ? std::string("not read") : record.readFailure;
  } else if (facts.fault != MapFault::kNone) {
    map["reason"] = MapFaultText(facts.fault);
  }
}

}  // namespace

std::string BatchJson(const AppState& state, const Disk& disk) {
  std::string gameHost;
  try {
    const ResolvedPath folder = disk.Resolve(state.gameDir);
    if (folder.exists) gameHost = folder.hostPath;
  } catch (const DosError&) {
    // No such drive: the game folder has no host path.
  }
  json maps = json::array();
  const size_t count = std::min<size_t>(state.mapCount, state.mapNames.size());
  for (size_t i = 0; i < count; ++i) {
    json map = {{"name", Shown(state.mapNames[i])}};
    const MapRecord record = i < state.mapRecords.size() ? state.mapRecords[i] : MapRecord();
    if (!record.packFile.empty()) {
      map["pack"] = record.packFile;
      map["entry"] = record.packEntry;
    } else {
      map["file"] = HostPath(record.hostFile);
    }
    if (!record.title.empty()) map["title"] = Shown(record.title);
    if (state.readMapFacts) AddFacts(map, record);
    maps.push_back(std::move(map));
  }
  // The map list: where, whether it was put in place, its lines, and the
  // maps of the report it leaves out, with the reason.
  json leftOut = json::array();
  for (const LeftOutMap& map : state.listFacts.leftOut) {
    leftOut.push_back({{"name", Shown(map.name)}, {"reason", map.reason}});
  }
  json mapsList = nullptr;
  if (state.gameName == Game::kQuake2) {
    mapsList = {{"host", HostPath(state.listFacts.hostPath)},
                {"written", state.listFacts.written},
                {"lines", state.listFacts.written ? json(state.listFacts.lines) : json(nullptr)},
                {"leftOut", std::move(leftOut)}};
  }
  const json document = {
      {"game", GameText(state.gameName)},
      {"mod", state.modName.empty() ? json(nullptr) : json(Shown(state.modName))},
      {"gameDir", {{"dos", Shown(state.gameDir)}, {"host", HostPath(gameHost)}}},
      {"freeBytes", state.freeSpaceFailure.failed ? json(nullptr) : json(state.freeBytes)},
      {"totalBytes", state.freeSpaceFailure.failed ? json(nullptr) : json(state.totalBytes)},
      {"report",
       {{"dos", Shown(state.reportPlace.dosPath)},
        {"host", HostPath(state.reportPlace.hostPath)},
        {"written", !state.failures.report.failed}}},
      {"mapCount", count},
      {"maps", std::move(maps)},
      {"mapsList", std::move(mapsList)},
  };
  // A host name that is not UTF-8 cannot go into JSON as it is: its bad
  // bytes become U+FFFD.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace rorodir
