#pragma once
// A placeholder package of the size and shape of the game's real one, for
// benchmarks of loading, start-up and memory: the placeholder assets of
// game_package.hpp with the sprite sheets' pictures at full texture sizes,
// large gallery pictures, long music, armature files holding many more
// bones and movements, and every preloaded sound, all padded with
// incompressible data up to about kFullSizePackageBytes.
#include <cstddef>
#include <cstdint>

#include "kit/zip_writer.hpp"

namespace q::kit {

inline constexpr std::size_t kFullSizePackageBytes = std::size_t{80} << 20;

// The finished package; built once per process and copied out (it takes a
// few seconds).
Bytes full_size_package();

// The placeholder package of game_package.hpp with the picture of a fresh
// save file's skin sheet, "merge_firework.png", grown with transparent rows
// to kTallSheetHeight (its frames keep their pixels): a sheet whose rows take
// the loader more steps than its sounds do. Built once per process.
inline constexpr std::uint32_t kTallSheetHeight = 4096;
Bytes tall_sheet_package();

}  // namespace q::kit
