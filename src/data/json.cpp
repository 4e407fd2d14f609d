#include "data/json.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "data/number_text.hpp"
#include "data/utf8.hpp"

namespace q {

namespace {

bool is_space(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

void skip_space(JsonCursor& c) {
  while (c.pos < c.text.size() && is_space(c.text[c.pos])) ++c.pos;
}

bool literal_at(const JsonCursor& c, std::string_view word) {
  return c.text.size() - c.pos >= word.size() && c.text.compare(c.pos, word.size(), word) == 0;
}

bool is_number_byte(char ch) {
  return (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.' || ch == 'e' || ch == 'E';
}

int hex_digit(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

std::optional<JsonValue> parse_value(JsonCursor& c, int depth);

std::optional<JsonValue> parse_array(JsonCursor& c, int depth) {
  JsonValue v;
  v.kind = JsonValue::Kind::Array;
  ++c.pos;
  for (;;) {
    skip_space(c);
    if (c.pos < c.text.size() && c.text[c.pos] == ']') {
      ++c.pos;
      return v;
    }
    auto item = parse_value(c, depth);
    if (!item) return std::nullopt;
    v.array.push_back(std::move(*item));
    skip_space(c);
    if (c.pos < c.text.size() && c.text[c.pos] == ',') ++c.pos;
  }
}

std::optional<JsonValue> parse_object(JsonCursor& c, int depth) {
  JsonValue v;
  v.kind = JsonValue::Kind::Object;
  ++c.pos;
  for (;;) {
    skip_space(c);
    if (c.pos < c.text.size() && c.text[c.pos] == '}') {
      ++c.pos;
      return v;
    }
    auto key = parse_json_string(c);
    if (!key) return std::nullopt;
    skip_space(c);
    if (c.pos >= c.text.size() || c.text[c.pos] != ':') return std::nullopt;
    ++c.pos;
    auto value = parse_value(c, depth);
    if (!value) return std::nullopt;
    v.object.insert_or_assign(std::move(*key), std::move(*value));
    skip_space(c);
    if (c.pos < c.text.size() && c.text[c.pos] == ',') ++c.pos;
  }
}

std::optional<JsonValue> parse_value(JsonCursor& c, int depth) {
  skip_space(c);
  if (c.pos >= c.text.size()) return std::nullopt;
  const char ch = c.text[c.pos];
  if (ch == '"') {
    auto s = parse_json_string(c);
    if (!s) return std::nullopt;
    JsonValue v;
    v.kind = JsonValue::Kind::String;
    v.string = std::move(*s);
    return v;
  }
  if (ch == '[' || ch == '{') {
    if (depth >= kJsonMaxDepth) return std::nullopt;
    return ch == '[' ? parse_array(c, depth + 1) : parse_object(c, depth + 1);
  }
  JsonValue v;
  if (ch == 'n' && literal_at(c, "null")) {
    c.pos += 4;
    return v;
  }
  if (ch == 't' && literal_at(c, "true")) {
    c.pos += 4;
    v.kind = JsonValue::Kind::Bool;
    v.boolean = true;
    return v;
  }
  if (ch == 'f' && literal_at(c, "false")) {
    c.pos += 5;
    v.kind = JsonValue::Kind::Bool;
    return v;
  }
  const std::size_t start = c.pos;
  while (c.pos < c.text.size() && is_number_byte(c.text[c.pos])) ++c.pos;
  const auto number = parse_number_double(c.text.substr(start, c.pos - start));
  if (!number) return std::nullopt;
  v.kind = JsonValue::Kind::Number;
  v.number = *number;
  return v;
}

}  // namespace

std::optional<JsonValue> parse_json_value(JsonCursor& cursor) { return parse_value(cursor, 0); }

std::optional<JsonValue> parse_json(std::string_view text) {
  JsonCursor c{text, 0};
  return parse_json_value(c);
}

std::optional<std::string> parse_json_string(JsonCursor& c) {
  if (c.pos >= c.text.size() || c.text[c.pos] != '"') return std::nullopt;
  ++c.pos;
  std::string bytes;
  for (;;) {
    if (c.pos >= c.text.size()) return std::nullopt;
    const char ch = c.text[c.pos++];
    if (ch == '"') break;
    if (ch != '\\') {
      bytes += ch;
      continue;
    }
    if (c.pos >= c.text.size()) return std::nullopt;
    const char esc = c.text[c.pos++];
    switch (esc) {
      case 'b': bytes += '\b'; break;
      case 'f': bytes += '\f'; break;
      case 'n': bytes += '\n'; break;
      case 'r': bytes += '\r'; break;
      case 't': bytes += '\t'; break;
      case 'u': {
        if (c.text.size() - c.pos < 4) return std::nullopt;
        const std::string_view digits = c.text.substr(c.pos, 4);
        std::uint32_t code = 0;
        for (std::size_t i = 0; i < 4; ++i) {
          if (i == 0 && digits[0] == '+') continue;
          const int d = hex_digit(digits[i]);
          if (d < 0) return std::nullopt;
          code = code * 16 + static_cast<std::uint32_t>(d);
        }
        c.pos += 4;
        append_utf8(bytes, code);
        break;
      }
      default: bytes += esc; break;
    }
  }
  return utf8_lossy(bytes);
}

const JsonValue& json_get(const JsonValue& value, std::string_view key) {
  static const JsonValue shared_null;
  if (!value.is_object() || value.object.empty()) return shared_null;
  const auto it = value.object.find(std::string(key));
  return it == value.object.end() ? shared_null : it->second;
}

std::string write_json_string(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (const char ch : text) {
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
  std::from_chars(exp_text.data() + (exp_text[0] == '+' ? 1 : 0), exp_text.data() + exp_text.size(), exponent);
  std::string out = value < 0 ? "-" : "";
  const int count = static_cast<int>(digits.size());
  if (exponent >= count - 1) {
    out += digits;
    out.append(static_cast<std::size_t>(exponent - (count - 1)), '0');
  } else if (exponent >= 0) {
    out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
    out += '.';
    out.append(digits, static_cast<std::size_t>(exponent + 1));
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out += digits;
  }
  return out;
}

}  // namespace q
