#pragma once

#include <optional>
#include <string_view>

namespace rorodir {

// The "message" of the entity whose classname is worldspawn, as its bytes
// stand; nullopt when it has none or the text holds no worldspawn.
std::optional<std::string_view> WorldspawnMessage(std::string_view entities);

}  // namespace rorodir
