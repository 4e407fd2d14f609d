// The zip index and entry reads over arbitrary package bytes.
#include <cstddef>
#include <cstdint>

#include "assets/apk_archive.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  q::ZipIndexResult r = q::build_zip_index(q::Bytes(data, data + size));
  // Arbitrary bytes may yield no archive, which is a normal outcome.
  if (!r.archive) return 0;
  int reads = 0;
  for (const auto& [name, entry] : r.archive->index) {
    // The counter rises only for names under assets/, so at most 16 are read while the loop
    // finishes.
    if (name.rfind("assets/", 0) != 0 || ++reads > 16) continue;
    // Drops the 7 characters of "assets/".
    const std::string asset = name.substr(7);
    (void)q::archive_read(*r.archive, asset);
    (void)q::archive_resolve_name(*r.archive, asset);
  }
  return 0;
}
