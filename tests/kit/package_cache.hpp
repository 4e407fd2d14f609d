#pragma once
// Packages that the kit builds the same way every time, kept in a file of
// the build folder so that the test processes of one executable build each
// only once: writing their pictures and tones takes most of a short test's
// time. An entry belongs to the executable that wrote it (its path, size and
// modification time), so a rebuilt kit never reads an older kit's package.
#include <functional>
#include <string_view>

#include "kit/zip_writer.hpp"

namespace q::kit {

// The bytes `build` returns, read from the cache when this executable has
// written them there before. Without a cache folder (a build that names
// none) or when the cache cannot be read or written, `build` runs.
Bytes cached_package(std::string_view name, const std::function<Bytes()>& build);

}  // namespace q::kit
