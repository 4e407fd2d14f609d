// The JSON reader and the save file's load over arbitrary text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "data/json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto v = q::parse_json(text);
  if (v && v->is_object()) {
    for (const auto& [key, member] : v->object) {
      (void)q::write_json_string(key);
      if (member.is_number()) (void)q::write_json_number(member.number);
    }
  }
  return 0;
}
