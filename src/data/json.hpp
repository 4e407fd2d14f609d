#pragma once
// The lenient JSON reader and the save file's writer.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace q {

struct JsonValue {
  enum class Kind : std::uint8_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0.0;
  std::string string;
  std::vector<JsonValue> array;
  std::unordered_map<std::string, JsonValue> object;

  bool is_null() const { return kind == Kind::Null; }
  bool is_bool() const { return kind == Kind::Bool; }
  bool is_number() const { return kind == Kind::Number; }
  bool is_string() const { return kind == Kind::String; }
  bool is_array() const { return kind == Kind::Array; }
  bool is_object() const { return kind == Kind::Object; }
};

// A text and a byte position in it.
struct JsonCursor {
  std::string_view text;
  std::size_t pos = 0;
};

// Deepest nesting of arrays and objects the reader accepts; deeper input
// fails the read.
inline constexpr int kJsonMaxDepth = 512;

// Skips whitespace and reads one value, leaving the cursor after it; none on
// any error (no partial tree).
std::optional<JsonValue> parse_json_value(JsonCursor& cursor);
// Reads the string literal whose opening quote is at the cursor.
std::optional<std::string> parse_json_string(JsonCursor& cursor);
// Reads a whole document from the start of the text (trailing text ignored).
std::optional<JsonValue> parse_json(std::string_view text);

// The member under key, or the shared null.
const JsonValue& json_get(const JsonValue& value, std::string_view key);

// The text as a JSON string literal, quotes included.
std::string write_json_string(std::string_view text);
// The save writer's number text.
std::string write_json_number(double value);

}  // namespace q
