#pragma once
// Builds zip files in memory for tests: stored and deflate entries, and ways
// to damage what is written.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q::kit {

using Bytes = std::vector<std::uint8_t>;

Bytes to_bytes(std::string_view text);

struct ZipEntrySpec {
  std::string name;
  Bytes data;                // uncompressed content
  std::uint16_t method = 0;  // 0 stored, 8 deflate, others written as stored bytes
  // Overrides of what the central header claims (-1 keeps the true value).
  std::int64_t claimed_compressed = -1;
  std::int64_t claimed_uncompressed = -1;
  std::int64_t claimed_local_offset = -1;
  Bytes local_extra;  // extra field of the local header only
};

class ZipWriter {
 public:
  // Adds "assets/" + name.
  ZipWriter& add_asset(std::string_view name, Bytes data, std::uint16_t method = 8);
  ZipWriter& add_asset(std::string_view name, std::string_view text, std::uint16_t method = 8);
  ZipWriter& add(ZipEntrySpec entry);

  std::string comment;
  // Override of the end record's entry count (-1 keeps the true count).
  std::int32_t claimed_count = -1;
  // Override of the central directory offset (-1 keeps the true one).
  std::int64_t claimed_directory_offset = -1;

  Bytes finish() const;

 private:
  std::vector<ZipEntrySpec> entries_;
};

// The zip that ZipWriter wrote with the asset of that name ("assets/" +
// name) left out: the other entries keep their bytes and order.
Bytes without_asset(const Bytes& zip, std::string_view name);

// Raw deflate of the bytes (level 6).
Bytes deflate_raw(const Bytes& data);

}  // namespace q::kit
