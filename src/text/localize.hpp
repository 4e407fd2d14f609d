#pragma once
// Looking texts of the UI language up by key.
#include <string>
#include <string_view>

#include "data/string_table.hpp"

namespace q {

// The text stored under the key (exact bytes), or the key itself when the
// table has no such key. A key stored with an empty text gives the empty text.
std::string localize(const StringTable& table, std::string_view key);

}  // namespace q
