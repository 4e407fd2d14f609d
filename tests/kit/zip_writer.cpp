/*
 * Writes zip archives into a byte vector and cuts single entries out of finished ones. ZipWriter
 * gathers entry specs, and finish lays them out: a local header and payload for each, then the
 * central directory, then the end record. Overrides change only what the directory and the end
 * record say, so the local headers and payloads stay true while a reader is misled. without_asset
 * walks the directory of such an archive and builds a new one from the records it keeps.
 */
#include "kit/zip_writer.hpp"

#include <libdeflate.h>

#include <stdexcept>

namespace q::kit {

namespace {

// Low byte first, as zip fields are. Only the low 16 bits are written, so 0x12345 comes out as 45
// 23.
void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

std::uint32_t get16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t get32(const Bytes& b, std::size_t at) {
  return get16(b, at) | get16(b, at + 2) << 16;
}
void set32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

Bytes to_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes deflate_raw(const Bytes& data) {
  libdeflate_compressor* c = libdeflate_alloc_compressor(6);
  if (c == nullptr) throw std::runtime_error("libdeflate_alloc_compressor");
  Bytes out(libdeflate_deflate_compress_bound(c, data.size()));
  const std::size_t n = libdeflate_deflate_compress(c, data.data(), data.size(), out.data(), out.size());
  libdeflate_free_compressor(c);
  // The buffer has the compressor's own upper bound for this size, so 0, which says that the
  // output did not fit, is treated as an error.
  if (n == 0) throw std::runtime_error("deflate failed");
  out.resize(n);
  return out;
}

ZipWriter& ZipWriter::add_asset(std::string_view name, Bytes data, std::uint16_t method) {
  ZipEntrySpec e;
  e.name = "assets/" + std::string(name);
  e.data = std::move(data);
  e.method = method;
  return add(std::move(e));
}

ZipWriter& ZipWriter::add_asset(std::string_view name, std::string_view text, std::uint16_t method) {
  return add_asset(name, to_bytes(text), method);
}

ZipWriter& ZipWriter::add(ZipEntrySpec entry) {
  entries_.push_back(std::move(entry));
  return *this;
}

// The entries are left as they are, so a caller can change an override and call again for another
// variant of the same archive.
Bytes ZipWriter::finish() const {
  Bytes out;
  struct Placed {
    std::uint32_t local_offset;
    std::uint32_t compressed;
    std::uint32_t crc;
  };
  std::vector<Placed> placed;
  for (const ZipEntrySpec& e : entries_) {
    const Bytes payload = e.method == 8 ? deflate_raw(e.data) : e.data;
    // The checksum is of the uncompressed data, whatever the method.
    const std::uint32_t crc = libdeflate_crc32(0, e.data.data(), e.data.size());
    // The offset has to be taken before the local header is appended, as it must point at the
    // header's first byte.
    placed.push_back({static_cast<std::uint32_t>(out.size()), static_cast<std::uint32_t>(payload.size()), crc});
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0);
    put16(out, e.method);
    put16(out, 0);
    // The date field: day 1, month 1 and year 0 counted from 1980, so 1 << 5 | 1. A fixed date
    // keeps the output the same from run to run.
    put16(out, 0x21);
    put32(out, crc);
    put32(out, static_cast<std::uint32_t>(payload.size()));
    put32(out, static_cast<std::uint32_t>(e.data.size()));
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, static_cast<std::uint32_t>(e.local_extra.size()));
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.local_extra.begin(), e.local_extra.end());
    out.insert(out.end(), payload.begin(), payload.end());
  }
  const auto directory = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const ZipEntrySpec& e = entries_[i];
    put32(out, 0x02014b50);
    put16(out, 20);
    put16(out, 20);
    put16(out, 0);
    put16(out, e.method);
    put16(out, 0);
    put16(out, 0x21);
    put32(out, placed[i].crc);
    put32(out, e.claimed_compressed >= 0 ? static_cast<std::uint32_t>(e.claimed_compressed) : placed[i].compressed);
    put32(out, e.claimed_uncompressed >= 0 ? static_cast<std::uint32_t>(e.claimed_uncompressed)
                                           : static_cast<std::uint32_t>(e.data.size()));
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    // No extra field here, even when the local header has one; the two lengths of an entry can
    // therefore differ.
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0);
    put32(out, 0);
    put32(out,
          e.claimed_local_offset >= 0 ? static_cast<std::uint32_t>(e.claimed_local_offset) : placed[i].local_offset);
    out.insert(out.end(), e.name.begin(), e.name.end());
  }
  const auto directory_size = static_cast<std::uint32_t>(out.size() - directory);
  const std::uint32_t count =
      claimed_count >= 0 ? static_cast<std::uint32_t>(claimed_count) : static_cast<std::uint32_t>(entries_.size());
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, count);
  put16(out, count);
  put32(out, directory_size);
  put32(out, claimed_directory_offset >= 0 ? static_cast<std::uint32_t>(claimed_directory_offset) : directory);
  put16(out, static_cast<std::uint32_t>(comment.size()));
  out.insert(out.end(), comment.begin(), comment.end());
  return out;
}

Bytes without_asset(const Bytes& zip, std::string_view name) {
  // The end record is looked for only in the last 22 bytes, its size without a comment, so an
  // archive with a comment is refused here.
  if (zip.size() < 22 || get32(zip, zip.size() - 22) != 0x06054b50) throw std::runtime_error("no end record");
  const std::size_t end = zip.size() - 22;
  const std::string wanted = "assets/" + std::string(name);
  Bytes out;
  Bytes directory;
  std::uint32_t kept = 0;
  std::size_t at = get32(zip, end + 16);
  for (std::uint32_t i = 0, count = get16(zip, end + 10); i < count; ++i) {
    // A directory header is 46 fixed bytes, then name, extra field and comment.
    const std::size_t header = 46 + get16(zip, at + 28) + get16(zip, at + 30) + get16(zip, at + 32);
    const std::string_view entry(reinterpret_cast<const char*>(zip.data() + at + 46), get16(zip, at + 28));
    if (entry != wanted) {
      const std::size_t local = get32(zip, at + 42);
      // Name and extra lengths come from the local header, since its extra field can differ from
      // the directory's; the compressed size comes from the directory. A name of 12 bytes, no
      // extra field and 100 bytes of payload make 30 + 12 + 100 = 142. Overridden sizes or offsets
      // in the directory would lead to the wrong bytes.
      const std::size_t record = 30 + get16(zip, local + 26) + get16(zip, local + 28) + get32(zip, at + 20);
      const auto placed = static_cast<std::uint32_t>(out.size());
      out.insert(out.end(), zip.begin() + static_cast<std::ptrdiff_t>(local),
                 zip.begin() + static_cast<std::ptrdiff_t>(local + record));
      const std::size_t written = directory.size();
      directory.insert(directory.end(), zip.begin() + static_cast<std::ptrdiff_t>(at),
                       zip.begin() + static_cast<std::ptrdiff_t>(at + header));
      // The copied header still holds the old offset, which is wrong once an earlier entry has
      // been left out.
      set32(directory, written + 42, placed);
      ++kept;
    }
    at += header;
  }
  const auto directory_offset = static_cast<std::uint32_t>(out.size());
  out.insert(out.end(), directory.begin(), directory.end());
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, kept);
  put16(out, kept);
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset);
  put16(out, 0);
  return out;
}

}  // namespace q::kit
