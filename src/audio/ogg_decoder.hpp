#pragma once
// Ogg Vorbis files decoded whole into interleaved stereo floats.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "audio/sound.hpp"

namespace q {

// Longest sound kept, in frames (about 12 minutes at 44,100 Hz, 256 MiB of
// samples); decoding stops there, keeping what it has.
inline constexpr std::size_t max_sound_frames = std::size_t{1} << 25;

// Decodes the first Vorbis stream of the bytes at its own rate: a mono stream
// gives equal left and right samples, a stream of more channels its first two.
// None when the bytes do not begin with a whole Ogg page that begins a stream
// (nothing may come before it), are not Ogg Vorbis or the headers are
// rejected. A hole in the data is skipped; any other error, the end of the
// stream or the start of another chained stream ends the sound with what was
// decoded. Touches no shared state, so it runs on any thread.
std::optional<Sound> decode_ogg_vorbis(std::span<const std::uint8_t> bytes, std::size_t max_frames = max_sound_frames);

}  // namespace q
