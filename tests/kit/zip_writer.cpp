#include "kit/zip_writer.hpp"

#include <libdeflate.h>

#include <stdexcept>

namespace q::kit {

namespace {

void put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& b, std::uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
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
    const std::uint32_t crc = libdeflate_crc32(0, e.data.data(), e.data.size());
    placed.push_back({static_cast<std::uint32_t>(out.size()), static_cast<std::uint32_t>(payload.size()), crc});
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, 0);
    put16(out, e.method);
    put16(out, 0);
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

}  // namespace q::kit
