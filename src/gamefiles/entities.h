#pragma once

#include <optional>
#include <string_view>

namespace rorodir {

// The worldspawn entity's "message" in a map's entity text, as its bytes
// stand; nullopt when it has none.
std::optional<std::string_view> WorldspawnMessage(std::string_view entities);

}  // namespace rorodir
