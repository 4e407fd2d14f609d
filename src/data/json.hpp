#pragma once
// The lenient JSON reader and the save file's writer.
//
// A read document keeps its whole tree (values, member keys, string bytes) in
// one arena that the document owns: the values inside it are views that stay
// valid while the document lives, and destroying the document frees the arena
// in a few blocks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace q {

struct JsonValue;
struct JsonMember;

// The elements of an array, in document order.
class JsonArray {
 public:
  JsonArray() = default;
  JsonArray(const JsonValue* items, std::uint32_t count) : items_(items), count_(count) {}

  const JsonValue* begin() const { return items_; }
  const JsonValue* end() const;
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const JsonValue& operator[](std::size_t i) const;
  const JsonValue& front() const { return *items_; }
  const JsonValue& back() const;

 private:
  const JsonValue* items_ = nullptr;
  std::uint32_t count_ = 0;
};

// The members of an object, one per key (a later member of the same key
// replaced the earlier one), sorted by key bytes.
class JsonObject {
 public:
  JsonObject() = default;
  JsonObject(const JsonMember* members, std::uint32_t count) : members_(members), count_(count) {}

  const JsonMember* begin() const { return members_; }
  const JsonMember* end() const;
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The member of that key, or end().
  const JsonMember* find(std::string_view key) const;
  bool contains(std::string_view key) const { return find(key) != end(); }
  // The value under the key; throws std::out_of_range when there is none.
  const JsonValue& at(std::string_view key) const;

 private:
  const JsonMember* members_ = nullptr;
  std::uint32_t count_ = 0;
};

// One value of a read document: a view into the document's storage, valid
// while the document lives. Only the field of its kind is meaningful
// (`boolean` for Bool, `number` for Number, `string`, `array`, `object`); a
// default value is null.
struct JsonValue {
  enum class Kind : std::uint8_t { Null = 0, Bool = 1, Number = 2, String = 3, Array = 4, Object = 5 };
  Kind kind = Kind::Null;
  bool boolean = false;
  union {
    double number;
    std::string_view string;
    JsonArray array;
    JsonObject object;
  };

  JsonValue() : number(0.0) {}

  bool is_null() const { return kind == Kind::Null; }
  bool is_bool() const { return kind == Kind::Bool; }
  bool is_number() const { return kind == Kind::Number; }
  bool is_string() const { return kind == Kind::String; }
  bool is_array() const { return kind == Kind::Array; }
  bool is_object() const { return kind == Kind::Object; }
};

struct JsonMember {
  std::string_view key;
  JsonValue value;
};

inline const JsonValue* JsonArray::end() const {
  return items_ + count_;
}
inline const JsonValue& JsonArray::operator[](std::size_t i) const {
  return items_[i];
}
inline const JsonValue& JsonArray::back() const {
  return items_[count_ - 1];
}
inline const JsonMember* JsonObject::end() const {
  return members_ + count_;
}

class TreeArena;

// The result of a read: the root value and the storage of its whole tree, or
// nothing when the read failed. Used like an optional; the root of a failed
// read is the shared null.
class JsonDocument {
 public:
  JsonDocument();
  JsonDocument(JsonDocument&& other) noexcept;
  JsonDocument& operator=(JsonDocument&& other) noexcept;
  ~JsonDocument();

  bool has_value() const { return arena_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  const JsonValue& operator*() const { return root_; }
  const JsonValue* operator->() const { return &root_; }

 private:
  friend class JsonReader;
  std::unique_ptr<TreeArena> arena_;
  JsonValue root_;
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
JsonDocument parse_json_value(JsonCursor& cursor);
// Reads the string literal whose opening quote is at the cursor.
std::optional<std::string> parse_json_string(JsonCursor& cursor);
// Reads a whole document from the start of the text (trailing text ignored).
JsonDocument parse_json(std::string_view text);

// The member under key, or the shared null.
const JsonValue& json_get(const JsonValue& value, std::string_view key);

// The text as a JSON string literal, quotes included.
std::string write_json_string(std::string_view text);
// The save writer's number text.
std::string write_json_number(double value);

}  // namespace q
