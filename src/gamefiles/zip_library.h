#pragma once

#include <string>

namespace rorodir {

// Loads libzip unless it is loaded; DosError when it cannot be, with the
// loader's reason and, for a library not there, the package that brings it.
// A failure is tried again at the next call: no descriptor or memory left
// may pass.
void LoadZipLibrary();

// The DosError LoadZipLibrary throws for the loader's words.
[[noreturn]] void ThrowZipLibraryFailure(const std::string& loaderMessage);

}  // namespace rorodir
