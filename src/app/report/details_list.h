#pragma once

// RORODIR.LST (--details): the maps in the report's order, one a line,
// with what their files tell, in fixed columns of at most 79 characters:
//
//   NAME          KIND          DM MONS FORMAT  TITLE
//   FRAGYARD      deathmatch     8    0 ibsp38  The Frag Yard
//
// A name or title too long for its column is cut, its last character
// replaced by kCutMark; a count too large shows as the mark and nines.
// A map whose facts are not whole (a damaged header or lump, a file that
// does not read) has its reason in parentheses for its title.

#include <string_view>

#include "app/state/app_state.h"
#include "dos/services.h"

namespace rorodir {

inline constexpr std::string_view kDetailsName = "RORODIR.LST";
inline constexpr char kCutMark = '>';

// Column widths; one blank between columns, the title last.
inline constexpr size_t kDetailsNameWidth = 13;
inline constexpr size_t kDetailsKindWidth = 13;
inline constexpr size_t kDetailsStartsWidth = 3;
inline constexpr size_t kDetailsMonstersWidth = 4;
inline constexpr size_t kDetailsFormatWidth = 7;
inline constexpr size_t kDetailsTitleWidth = 34;

// The header line, and map i's line (trailing blanks dropped).
Text DetailsHeader();
Text DetailsLine(const AppState& state, size_t i);

// Where RORODIR.LST goes: beside the report.
Text DetailsPathOf(const AppState& state);

// Writes RORODIR.LST (with listDetails) and seals it, each part a tolerant
// step of state.failures.details; it replaces the old one only when the
// scan and every map's read completed. FinishDetailsList puts it in place,
// after the report, so both reach the disk in one wait.
void WriteDetailsList(Services& services, AppState& state);
void FinishDetailsList(Services& services, AppState& state);

}  // namespace rorodir
