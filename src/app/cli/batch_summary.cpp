#include "app/cli/batch_summary.h"

#include "app/run/failure_notes.h"
#include "app/state/failed_steps.h"
#include "platform/cp437.h"

namespace rorodir {

std::string BatchSummary(const AppState& state) {
  std::string out = std::to_string(state.mapCount) + (state.mapCount == 1 ? " map" : " maps");
  if (state.failures.report.failed) {
    out += "; no report written";
  } else {
    out += "; report " + Cp437ToUtf8(state.reportPlace.dosPath);
    if (!state.reportPlace.hostPath.empty()) out += " (" + Printable(state.reportPlace.hostPath) + ")";
  }
  if (state.listDetails) {
    if (state.failures.details.failed) {
      out += "; no details written";
    } else {
      out += "; details " + Cp437ToUtf8(state.detailsPlace.dosPath);
      if (!state.detailsPlace.hostPath.empty()) out += " (" + Printable(state.detailsPlace.hostPath) + ")";
    }
  }
  out += "\n";
  if (const std::string hint = PacksHint(state); !hint.empty()) out += Printable(hint) + "\n";
  return out;
}

}  // namespace rorodir
