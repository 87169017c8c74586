#pragma once

// Home folders for the shell's tilde: "~" and "~user" at the start of a
// host path.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace rorodir {

// The home folder of a user from the password database; "" names the user
// running the program, whose HOME comes first. nullopt for a user the
// system does not know.
std::optional<std::string> HomeFolderOf(std::string_view user);

using HomeLookup = std::function<std::optional<std::string>(std::string_view user)>;

// "~" or "~/rest" and "~user" or "~user/rest" with the home folder put in,
// as the shell does; any other path, and one whose user is unknown, comes
// back as it is.
std::string ExpandTilde(std::string_view path, const HomeLookup& homeOf);

}  // namespace rorodir
