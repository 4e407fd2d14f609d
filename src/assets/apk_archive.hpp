#pragma once
// The package held in memory and its zip index.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace q {

using Bytes = std::vector<std::uint8_t>;

struct ZipEntry {
  std::uint64_t data_offset = 0;
  std::uint64_t compressed_size = 0;
  std::uint64_t uncompressed_size = 0;
  std::uint16_t method = 0;
};

struct ApkArchive {
  Bytes bytes;
  std::unordered_map<std::string, ZipEntry> index;
};

// Either an archive or one of the texts "not a zip file" and
// "damaged zip directory".
struct ZipIndexResult {
  std::optional<ApkArchive> archive;
  std::string error;
};

// Indexes the central directory; takes ownership of the bytes.
ZipIndexResult build_zip_index(Bytes bytes);

// The entry "assets/" + name, decoded; none when absent or unreadable.
std::optional<Bytes> archive_read(const ApkArchive& archive, std::string_view name);
// The same entry as text, invalid UTF-8 replaced by U+FFFD.
std::optional<std::string> archive_read_text(const ApkArchive& archive, std::string_view name);
// "hd/" + name when the package holds it, else name when it holds that, else none.
std::optional<std::string> archive_resolve_name(const ApkArchive& archive, std::string_view name);

// Inflates raw deflate data into at most `limit` bytes, starting from
// at least `initial` bytes of room and growing once to what the stream can
// need; none on any failure (corrupt, truncated or larger than `limit`).
std::optional<Bytes> inflate_bounded(const std::uint8_t* data, std::size_t size, std::uint64_t initial,
                                     std::uint64_t limit);

}  // namespace q
