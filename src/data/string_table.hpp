#pragma once
// The texts of the UI language by key.
#include <string>
#include <unordered_map>

namespace q {

using StringTable = std::unordered_map<std::string, std::string>;

}  // namespace q
