/*
 * Builds the lines a batch run prints once its steps are over. LocateReport asks the disk for the
 * report's DOS and host paths; BatchSummary and BatchFailures only format what the state holds, so
 * state.reportPlace and the failure records must be filled before either is called.
 */
#include "app/batch_run.h"

#include "app/command_line.h"

#include "platform/cp437.h"
#include "platform/dos_error.h"

namespace rorodir {
namespace {

constexpr std::string_view kReportName = "RORODIR.TXT";

std::string Shown(std::string_view cp437) { return Cp437ToUtf8(cp437); }

// The tail of a failure line: number 70 with the message "Permission denied" gives ": error 70:
// Permission denied", and an empty message leaves just ": error 70".
std::string Because(const StepFailure& failure) {
  return ": error " + std::to_string(failure.number) +
         (failure.message.empty() ? "" : ": " + failure.message);
}

}  // namespace

ReportPlace LocateReport(Services& services, const AppState& state) {
  const Text path = state.gameDir + "\\" + Text(kReportName);
  // The unresolved path stands in as the DOS path, so a failed lookup still leaves something to
  // show.
  ReportPlace place{path, ""};
  try {
    const Disk& disk = services.machine.disk;
    const ResolvedPath resolved = disk.Resolve(path);
    place.hostPath = resolved.hostPath;
    std::vector<std::string> folder = resolved.components;
    if (!folder.empty()) folder.pop_back();
    if (const std::optional<std::string> dos = disk.DosPathOf(resolved.drive, folder, false)) {
      // A root folder comes back as a lone backslash; dropping it gives C:\RORODIR.TXT, not
      // C:\\RORODIR.TXT.
      place.dosPath = std::string(1, resolved.drive) + ":" + (*dos == "\\" ? "" : *dos) + "\\" +
                      Text(kReportName);
    }
  } catch (const DosError&) {
    // No such drive or folder: the report step fails the same way.
  }
  return place;
}

std::string BatchSummary(const AppState& state) {
  std::string out = std::to_string(state.mapCount) + (state.mapCount == 1 ? " map" : " maps");
  if (state.reportFailure.failed) return out + "; no report written\n";
  out += "; report " + Shown(state.reportPlace.dosPath);
  if (!state.reportPlace.hostPath.empty()) out += " (" + Printable(state.reportPlace.hostPath) + ")";
  return out + "\n";
}

std::string BatchFailures(const AppState& state) {
  std::string out;
  if (state.reportFailure.failed) {
    out += "rorodir: report " + Shown(state.reportPlace.dosPath) + " not written" +
           Because(state.reportFailure) + "\n";
  }
  if (state.mapsListFailure.failed) {
    out += "rorodir: map list " + Shown(state.gameDir + "\\BASEQ2\\MAPS.LST") + " not replaced" +
           Because(state.mapsListFailure) + "\n";
  }
  if (state.printFailure.failed) {
    out += "rorodir: printing failed" + Because(state.printFailure) + "\n";
  }
  return out;
}

}  // namespace rorodir
