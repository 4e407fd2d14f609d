/*
 * Finds files inside a zip package held in memory and decodes them on request. build_zip_index
 * locates the end record, walks the central directory once and maps each entry name to the place,
 * sizes and method of its data. The reading functions then look names up under "assets/" and
 * either copy the stored bytes or pass them to inflate_bounded. After indexing the archive is only
 * read; the one state kept between calls is a decompressor per thread.
 */
#include "assets/apk_archive.hpp"

#include <libdeflate.h>

#include <algorithm>
#include <memory>

#include "data/utf8.hpp"

namespace q {

namespace {

// Reads a little-endian field of `width` bytes at q; out of range reads 0.
std::uint64_t field(const Bytes& b, std::uint64_t q, unsigned width) {
  // Subtracting from the size, rather than adding width to q, keeps the test right for offsets
  // near the top of 64 bits, where the sum would wrap.
  if (q > b.size() || b.size() - q < width) return 0;
  std::uint64_t v = 0;
  for (unsigned i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(b[q + i]) << (8 * i);
  return v;
}

bool signature_at(const Bytes& b, std::uint64_t q, std::uint32_t sig) {
  if (q > b.size() || b.size() - q < 4) return false;
  return field(b, q, 4) == sig;
}

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kCentralSignature = 0x02014b50;

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

ZipIndexResult build_zip_index(Bytes bytes) {
  ZipIndexResult result;
  const std::uint64_t length = bytes.size();
  std::optional<std::uint64_t> end;
  // The end record takes 22 bytes when its trailing comment is empty, so the backward search
  // starts there; shorter input cannot be a zip.
  if (length >= 22) {
    std::uint64_t p = length - 22;
    // The comment length is a 16-bit field, so the record starts at most 65535 + 22 bytes before
    // the end, which this bound covers.
    for (std::uint32_t tried = 0; tried < 65558; ++tried) {
      if (signature_at(bytes, p, kEndSignature)) {
        end = p;
        break;
      }
      if (p == 0) break;
      --p;
    }
  }
  if (!end) {
    result.error = "not a zip file";
    return result;
  }
  const std::uint64_t count = field(bytes, *end + 10, 2);
  std::uint64_t h = field(bytes, *end + 16, 4);
  ApkArchive archive;
  archive.index.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    // An offset outside the bytes fails this test too, so a truncated directory ends in the error
    // and the partly filled index is dropped.
    if (!signature_at(bytes, h, kCentralSignature)) {
      result.error = "damaged zip directory";
      return result;
    }
    ZipEntry entry;
    entry.method = static_cast<std::uint16_t>(field(bytes, h + 10, 2));
    entry.compressed_size = field(bytes, h + 20, 4);
    entry.uncompressed_size = field(bytes, h + 24, 4);
    const std::uint64_t n = field(bytes, h + 28, 2);
    const std::uint64_t e = field(bytes, h + 30, 2);
    const std::uint64_t c = field(bytes, h + 32, 2);
    const std::uint64_t local = field(bytes, h + 42, 4);
    std::string name;
    // A name running past the end stays empty; no lookup reaches that entry, because lookup keys
    // start with "assets/".
    if (h + 46 + n <= length) {
      name = utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data() + h + 46), n));
    }
    // The local header has its own name and extra lengths, which may differ from the central ones.
    // With local = 100, ln = 10 and le = 4 the data starts at 100 + 30 + 10 + 4 = 144.
    const std::uint64_t ln = field(bytes, local + 26, 2);
    const std::uint64_t le = field(bytes, local + 28, 2);
    entry.data_offset = local + 30 + ln + le;
    archive.index.insert_or_assign(std::move(name), entry);
    h = h + 46 + n + e + c;
  }
  // The bytes move only now, since the walk above still reads them.
  archive.bytes = std::move(bytes);
  result.archive = std::move(archive);
  return result;
}

std::optional<Bytes> inflate_bounded(const std::uint8_t* data, std::size_t size, std::uint64_t initial,
                                     std::uint64_t limit) {
  // Allocated on a thread's first call and reused; a libdeflate decompressor must not serve two
  // threads at once.
  static thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) return std::nullopt;
  // Deflate cannot expand beyond 1032:1, so no stream needs more room than
  // this; growing the buffer step by step would only decompress again.
  const std::uint64_t most = std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(size) * 1032 + 1032);
  // Package text compresses about 3 to 6 times; starting with room for that
  // mostly saves a second pass. The result does not depend on the start.
  std::uint64_t room = std::min(std::max(initial, static_cast<std::uint64_t>(size) * 8 + 4096), most);
  // At most two passes: for 1000 bytes, initial 2000 and limit 50000, room starts at 12096 and
  // jumps to 50000 on shortage; a second shortage gives none.
  for (;;) {
    Bytes out;
    try {
      out.resize(room);
    } catch (const std::bad_alloc&) {
      return std::nullopt;
    }
    std::size_t produced = 0;
    const libdeflate_result r =
        libdeflate_deflate_decompress(decompressor.get(), data, size, out.data(), out.size(), &produced);
    if (r == LIBDEFLATE_SUCCESS) {
      // Output shorter than the room is accepted and trimmed to what was produced.
      out.resize(produced);
      return out;
    }
    // More room up to the claimed size; a stream that still does not fit is
    // larger than its entry says.
    if (r != LIBDEFLATE_INSUFFICIENT_SPACE || room >= most) return std::nullopt;
    room = most;
  }
}

std::optional<Bytes> archive_read(const ApkArchive& archive, std::string_view name) {
  std::string key = "assets/";
  key += name;
  const auto it = archive.index.find(key);
  if (it == archive.index.end()) return std::nullopt;
  const ZipEntry& e = it->second;
  const std::uint64_t end = e.data_offset + e.compressed_size;
  // The first test catches a sum that wrapped, the second an entry reaching past the package.
  if (end < e.data_offset || end > archive.bytes.size()) return std::nullopt;
  const std::uint8_t* data = archive.bytes.data() + e.data_offset;
  if (e.method == 0) return Bytes(data, data + e.compressed_size);
  if (e.method == 8) {
    // The first guess is the smaller of the claimed size and twice the compressed size, so a huge
    // claim does not by itself cause a huge allocation; the claim still serves as the limit.
    return inflate_bounded(data, e.compressed_size, std::min(e.uncompressed_size, 2 * e.compressed_size),
                           e.uncompressed_size);
  }
  return std::nullopt;
}

std::optional<std::string> archive_read_text(const ApkArchive& archive, std::string_view name) {
  const auto bytes = archive_read(archive, name);
  if (!bytes) return std::nullopt;
  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::optional<std::string> archive_resolve_name(const ApkArchive& archive, std::string_view name) {
  std::string hd = "assets/hd/";
  hd += name;
  // The result leaves out "assets/", because archive_read adds it again.
  if (archive.index.contains(hd)) return "hd/" + std::string(name);
  std::string plain = "assets/";
  plain += name;
  if (archive.index.contains(plain)) return std::string(name);
  return std::nullopt;
}

}  // namespace q
