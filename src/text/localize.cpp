/*
 * Resolves a key by one exact lookup, with the key itself as fallback.
 */
#include "text/localize.hpp"

namespace q {

std::string localize(const StringTable& table, std::string_view key) {
  const auto found = table.find(std::string(key));
  if (found == table.end()) return std::string(key);
  return found->second;
}

}  // namespace q
