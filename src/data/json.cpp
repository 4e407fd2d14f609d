/*
 * Reads lenient JSON into an arena-backed tree and writes strings and numbers back as JSON text.
 * JsonReader descends recursively from value() into array() and object(), gathers the children of
 * open containers on two shared stacks, and copies each closed container to the arena as one
 * block. Objects are sorted by key bytes at that point, which the binary search in
 * JsonObject::find() depends on. A failed read drops the arena with everything in it, and the
 * caller gets an empty document.
 */
#include "data/json.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/number_text.hpp"
#include "data/tree_arena.hpp"
#include "data/utf8.hpp"

namespace q {

namespace {

bool is_space(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// Only gathers the run of bytes that may form a number; whether the run is well formed is decided
// by the conversion.
bool is_number_byte(char ch) {
  return (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.' || ch == 'e' || ch == 'E';
}

int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

// Byte order of two short texts, compared in place (member keys are mostly a
// few bytes long and differ early).
bool bytes_less(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    // Compared as unsigned, so bytes of 0x80 and above sort after ASCII whether or not plain char
    // is signed. Sorting and lookup must both use this order.
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

bool bytes_equal(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

bool key_less(const JsonMember& a, const JsonMember& b) {
  return bytes_less(a.key, b.key);
}

// The value of a number text of at most 15 digits, an optional sign and point
// and no exponent, which converts exactly: the digits as an integer are below
// 2^53, and so is the power of ten it is divided by, so the one division
// rounds correctly. None for any other text.
std::optional<double> simple_number(std::string_view text) {
  // The index is the count of fraction digits, which is at most 15 once the digit count has been
  // checked.
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  std::uint64_t digits = 0;
  int count = 0;
  int fraction = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      // A long text may wrap this around, which is harmless for an unsigned type because more than
      // 15 digits are rejected below.
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      ++count;
      if (point) ++fraction;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (count == 0 || count > 15) return std::nullopt;
  // For "-12.50" the digits are 1250 with two in the fraction, so 1250 / 100 gives 12.5 and the
  // sign makes it -12.5.
  const double value = static_cast<double>(digits) / kPowersOfTen[fraction];
  return negative ? -value : value;
}

// Sorts members by key, keeping document order among equal keys.
void sort_members(JsonMember* members, std::size_t count) {
  if (count > 16) {
    std::stable_sort(members, members + count, key_less);
    return;
  }
  // Insertion sort for small objects. The strict comparison never moves an item past an equal key,
  // which keeps document order among duplicates.
  for (std::size_t i = 1; i < count; ++i) {
    const JsonMember item = members[i];
    std::size_t j = i;
    for (; j > 0 && bytes_less(item.key, members[j - 1].key); --j) members[j] = members[j - 1];
    members[j] = item;
  }
}

}  // namespace

// Reads one value into a document, keeping the elements and members of the
// containers still open on two stacks and moving each finished container into
// the arena.
class JsonReader {
 public:
  // The position must not lie beyond the end of the text.
  JsonReader(std::string_view text, std::size_t pos)
      : begin_(text.data()), at_(text.data() + pos), end_(text.data() + text.size()) {}

  JsonDocument read() {
    JsonDocument document;
    document.arena_ = std::make_unique<TreeArena>();
    // The arena is a separate heap object, so this pointer stays good when the document is moved.
    arena_ = document.arena_.get();
    JsonValue root;
    // Returning here destroys the local document and with it whatever the arena had received so
    // far.
    if (!value(root, 0)) return JsonDocument();
    document.root_ = root;
    return document;
  }

  std::size_t pos() const { return static_cast<std::size_t>(at_ - begin_); }

  // Decodes the string literal whose opening quote is at the cursor into
  // `out`; the view refers to the input or to `scratch_`.
  bool string_bytes(std::string_view& out) {
    if (at_ >= end_ || *at_ != '"') return false;
    ++at_;
    const char* const start = at_;
    // Collects the bits of every byte passed, so a result below 0x80 proves the text is ASCII and
    // spares the UTF-8 check.
    unsigned char high = 0;
    while (at_ < end_ && *at_ != '"' && *at_ != '\\') high |= static_cast<unsigned char>(*at_++);
    if (at_ >= end_) return false;
    if (*at_ == '"') {
      // Without escapes the view points straight into the input and nothing is copied.
      out = std::string_view(start, static_cast<std::size_t>(at_ - start));
      ++at_;
      return high < 0x80 || is_valid_utf8(out) || repair(out);
    }
    // The first backslash switches to building the text in scratch_, starting with the plain part
    // already passed.
    scratch_.assign(start, at_);
    for (;;) {
      if (at_ >= end_) return false;
      const char ch = *at_++;
      if (ch == '"') break;
      if (ch != '\\') {
        scratch_ += ch;
        continue;
      }
      if (at_ >= end_) return false;
      const char esc = *at_++;
      switch (esc) {
        case 'b':
          scratch_ += '\b';
          break;
        case 'f':
          scratch_ += '\f';
          break;
        case 'n':
          scratch_ += '\n';
          break;
        case 'r':
          scratch_ += '\r';
          break;
        case 't':
          scratch_ += '\t';
          break;
        case 'u': {
          if (end_ - at_ < 4) return false;
          std::uint32_t code = 0;
          for (int i = 0; i < 4; ++i) {
            if (i == 0 && at_[0] == '+') continue;
            const int d = hex_digit(at_[i]);
            if (d < 0) return false;
            code = code * 16 + static_cast<std::uint32_t>(d);
          }
          at_ += 4;
          append_utf8(scratch_, code);
          break;
        }
        default:
          // Any other escaped character stands for itself, which also covers the quote, the
          // backslash and the slash.
          scratch_ += esc;
          break;
      }
    }
    out = scratch_;
    // Checked only after decoding, because the escapes add bytes of their own.
    return is_valid_utf8(out) || repair(out);
  }

 private:
  // Replaces invalid sequences of `bytes`; always true.
  bool repair(std::string_view& bytes) {
    // The result lives in a member because the view handed back must outlast this call; the next
    // repair overwrites it.
    repaired_ = utf8_lossy(bytes);
    bytes = repaired_;
    return true;
  }

  void skip_space() {
    while (at_ < end_ && is_space(*at_)) ++at_;
  }

  // The cursor moves only on a match. What follows the word is not examined.
  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()) != 0) {
      return false;
    }
    at_ += word.size();
    return true;
  }

  bool value(JsonValue& out, int depth) {
    skip_space();
    if (at_ >= end_) return false;
    const char ch = *at_;
    if (ch == '"') {
      std::string_view bytes;
      if (!string_bytes(bytes)) return false;
      out.kind = JsonValue::Kind::String;
      // The bytes may sit in scratch_ or repaired_, which the next string reuses, so the tree
      // needs its own copy.
      out.string = arena_->copy(bytes);
      return true;
    }
    if (ch == '[' || ch == '{') {
      // Limits the recursion and so the stack used. The root has depth 0, so 512 nested containers
      // pass and the 513th fails the read.
      if (depth >= kJsonMaxDepth) return false;
      return ch == '[' ? array(out, depth + 1) : object(out, depth + 1);
    }
    // A fresh value is already null, so nothing needs setting.
    if (ch == 'n' && literal("null")) return true;
    if (ch == 't' && literal("true")) {
      out.kind = JsonValue::Kind::Bool;
      out.boolean = true;
      return true;
    }
    if (ch == 'f' && literal("false")) {
      out.kind = JsonValue::Kind::Bool;
      return true;
    }
    const char* const start = at_;
    while (at_ < end_ && is_number_byte(*at_)) ++at_;
    const std::string_view text(start, static_cast<std::size_t>(at_ - start));
    std::optional<double> number = simple_number(text);
    // The slower general conversion handles exponents and longer digit runs.
    if (!number) number = parse_number_double(text);
    if (!number) return false;
    out.kind = JsonValue::Kind::Number;
    out.number = *number;
    return true;
  }

  bool array(JsonValue& out, int depth) {
    // An index rather than a pointer, since nested arrays push onto the same vector and may
    // reallocate it. Entries below it belong to arrays still open.
    const std::size_t base = items_.size();
    ++at_;
    for (;;) {
      skip_space();
      if (at_ < end_ && *at_ == ']') {
        ++at_;
        break;
      }
      JsonValue item;
      if (!value(item, depth)) return false;
      items_.push_back(item);
      skip_space();
      // The comma is optional, so [1 2] and [1,2,] both read as two-element and [1,2] as well.
      if (at_ < end_ && *at_ == ',') ++at_;
    }
    const std::size_t count = items_.size() - base;
    out.kind = JsonValue::Kind::Array;
    // A shallow copy is enough: nested containers and strings are already in the arena, and the
    // values merely point at them.
    out.array = JsonArray(arena_->copy(items_.data() + base, count), static_cast<std::uint32_t>(count));
    // Gives the stack back to the enclosing array exactly as it was.
    items_.resize(base);
    return true;
  }

  bool object(JsonValue& out, int depth) {
    const std::size_t base = members_.size();
    ++at_;
    for (;;) {
      skip_space();
      if (at_ < end_ && *at_ == '}') {
        ++at_;
        break;
      }
      std::string_view key;
      if (!string_bytes(key)) return false;
      JsonMember member;
      // Must come before the value is read, because a string in that value may overwrite the
      // buffer the key points to.
      member.key = arena_->copy(key);
      skip_space();
      if (at_ >= end_ || *at_ != ':') return false;
      ++at_;
      if (!value(member.value, depth)) return false;
      members_.push_back(member);
      skip_space();
      if (at_ < end_ && *at_ == ',') ++at_;
    }
    JsonMember* const first = members_.data() + base;
    const std::size_t count = members_.size() - base;
    // Brings equal keys together in document order, as the loop below requires.
    sort_members(first, count);
    // Of equal keys the last one read stays.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // Skips a member while its successor has the same key. For a, b, a the sorted run is a, a,
      // b; the first a is dropped and kept ends at 2.
      if (i + 1 < count && bytes_equal(first[i + 1].key, first[i].key)) continue;
      first[kept++] = first[i];
    }
    out.kind = JsonValue::Kind::Object;
    out.object = JsonObject(arena_->copy(first, kept), static_cast<std::uint32_t>(kept));
    members_.resize(base);
    return true;
  }

  const char* begin_;
  const char* at_;
  const char* end_;
  TreeArena* arena_ = nullptr;
  std::vector<JsonValue> items_;
  std::vector<JsonMember> members_;
  std::string scratch_;
  std::string repaired_;
};

// These members are defined here because destroying the unique_ptr needs the complete TreeArena,
// which the header only declares.
JsonDocument::JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&& other) noexcept
    : arena_(std::move(other.arena_)), root_(std::exchange(other.root_, JsonValue{})) {}
JsonDocument& JsonDocument::operator=(JsonDocument&& other) noexcept {
  arena_ = std::move(other.arena_);
  root_ = std::exchange(other.root_, JsonValue{});
  return *this;
}
JsonDocument::~JsonDocument() = default;

const JsonMember* JsonObject::find(std::string_view key) const {
  // Relies on the members being sorted by the same byte order, as object() leaves them.
  const JsonMember* const it = std::lower_bound(
      begin(), end(), key, [](const JsonMember& m, std::string_view k) { return bytes_less(m.key, k); });
  return it != end() && bytes_equal(it->key, key) ? it : end();
}

const JsonValue& JsonObject::at(std::string_view key) const {
  const JsonMember* const it = find(key);
  if (it == end()) throw std::out_of_range("no JSON member of that key");
  return it->value;
}

JsonDocument parse_json_value(JsonCursor& cursor) {
  JsonReader reader(cursor.text, cursor.pos);
  JsonDocument document = reader.read();
  // The position is updated after a failure too, and then shows where reading stopped.
  cursor.pos = reader.pos();
  return document;
}

JsonDocument parse_json(std::string_view text) {
  JsonCursor c{text, 0};
  return parse_json_value(c);
}

std::optional<std::string> parse_json_string(JsonCursor& c) {
  JsonReader reader(c.text, c.pos);
  std::string_view bytes;
  const bool ok = reader.string_bytes(bytes);
  c.pos = reader.pos();
  if (!ok) return std::nullopt;
  // Copied, because the view may point into the local reader's buffers.
  return std::string(bytes);
}

const JsonValue& json_get(const JsonValue& value, std::string_view key) {
  static const JsonValue shared_null;
  // The kind is checked first, as the object field is meaningful only for objects. Any other kind
  // yields null, so lookups can be chained through absent members.
  if (!value.is_object()) return shared_null;
  const JsonMember* const it = value.object.find(key);
  return it == value.object.end() ? shared_null : it->value;
}

std::string write_json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char ch : text) {
    // Unsigned, so that UTF-8 bytes are not taken for control characters; they pass through
    // unchanged.
    const auto u = static_cast<unsigned char>(ch);
    if (ch == '\n') {
      out += "\\n";
    } else if (ch == '"') {
      out += "\\\"";
    } else if (ch == '\\') {
      out += "\\\\";
    } else if (u < 0x20) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[u >> 4];
      out += hex[u & 15];
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

std::string write_json_number(double value) {
  // A value the reader cannot take back (infinity, NaN) is written as a
  // finite stand-in so the file stays readable: NaN as 0, infinities as the
  // largest finite magnitude.
  if (std::isnan(value)) return "0";
  if (std::isinf(value)) value = value > 0 ? std::numeric_limits<double>::max() : -std::numeric_limits<double>::max();
  // Whole numbers of this size fit a long long exactly and are written without a point, so 3.0
  // becomes "3".
  if (std::fabs(value) < 1e15 && std::trunc(value) == value) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<long long>(value));
    return std::string(buf, r.ptr);
  }
  // The shortest digits that read back, laid out without an exponent. (The
  // fixed format of to_chars would print the exact digits of large values,
  // such as 123456789012345683968 for 1.2345678901234568e20.)
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  const std::size_t e_at = sci.find('e');
  std::string digits;
  for (const char ch : sci.substr(0, e_at)) {
    if (ch >= '0' && ch <= '9') digits += ch;
  }
  int exponent = 0;
  const std::string_view exp_text = sci.substr(e_at + 1);
  // from_chars does not accept a leading plus sign, so it is stepped over.
  std::from_chars(exp_text.data() + (exp_text[0] == '+' ? 1 : 0), exp_text.data() + exp_text.size(), exponent);
  std::string out = value < 0 ? "-" : "";
  const int count = static_cast<int>(digits.size());
  // All digits lie before the point. 1.2345e20 has five digits and exponent 20, so 16 zeros follow
  // them.
  if (exponent >= count - 1) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent - (count - 1)), '0');
  } else if (exponent >= 0) {
    // The point falls among the digits: 1.5 has digits 15 and exponent 0, so one digit goes before
    // it.
    out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(digits, static_cast<std::size_t>(exponent + 1));
  } else {
    out += "0.";
    // For 0.00025 the digits are 25 and the exponent is -4, so three zeros follow the point.
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

}  // namespace q
