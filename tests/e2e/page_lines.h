#pragma once

// The start page's fixed lines as the user must read them: written out here,
// not taken from the program, so that a slip in the program's texts fails.

namespace rorodir::e2e {

inline constexpr const char* kTitleLine = "MERIDANE'S QUAKE & QUAKE2 MAP PRINTER";
inline constexpr const char* kContactLine = "meridane@example.com";
inline constexpr const char* kAuthorLine = "MERIDANE";
// The report's credit line: author, one blank, ten hyphens, one blank, contact.
inline constexpr const char* kCreditLine = "MERIDANE ---------- meridane@example.com";

}  // namespace rorodir::e2e
