/*
 * Joins clauses with semicolons from what the run left in the state, then adds a hint line if
 * there is one.
 */
#include "app/cli/batch_summary.h"

#include "app/run/failure_notes.h"
#include "app/state/failed_steps.h"
#include "platform/cp437.h"

namespace rorodir {

std::string BatchSummary(const AppState& state) {
  std::string out = std::to_string(state.mapCount) + (state.mapCount == 1 ? " map" : " maps");
  // One map and two skipped packs give "1 map (2 packs skipped)".
  if (const size_t skipped = state.skippedPacks.size(); skipped > 0) {
    out += " (" + std::to_string(skipped) + (skipped == 1 ? " pack" : " packs") + " skipped)";
  }
  // Failure is tested first, so a report that failed is not announced as written, even one meant
  // for standard output.
  if (state.failures.report.failed) {
    out += "; no report written";
  } else if (state.reportToOutput) {
    out += "; report on standard output";
  } else {
    out += "; report " + Printable(PlaceText(state.reportPlace.dosPath, state.reportPlace.hostPath));
  }
  if (state.listDetails) {
    if (state.failures.details.failed) {
      out += "; no details written";
    } else {
      out += "; details " + Printable(PlaceText(state.detailsPlace.dosPath, state.detailsPlace.hostPath));
    }
  }
  out += "\n";
  // Comes after the line end: a hint makes the result longer than one line.
  if (const std::string hint = PacksHint(state); !hint.empty()) out += Printable(hint) + "\n";
  return out;
}

}  // namespace rorodir
