// Decodes arbitrary bytes as an Ogg Vorbis file: must never crash or hang.
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/ogg_decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A lower frame limit than the game's keeps each run short; the limit is
  // checked the same way.
  const auto sound = q::decode_ogg_vorbis(std::span<const std::uint8_t>(data, size), std::size_t{1} << 20);
  if (sound && sound->samples.size() % 2 != 0) {
    __builtin_trap();
  }
  return 0;
}
