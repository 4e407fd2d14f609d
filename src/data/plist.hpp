#pragma once
// Property-list values read from XML elements, and the numbers of a
// property-list geometry text.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "data/xml.hpp"

namespace q {

struct PlistValue {
  enum class Kind : std::uint8_t { Dict = 0, Array = 1, String = 2, Number = 3, Bool = 4 };
  Kind kind = Kind::String;
  // Members of a Dict (iteration order unspecified).
  std::unordered_map<std::string, PlistValue> dict;
  // Text of a String.
  std::string string;
  // Value of a Bool.
  bool boolean = false;

  bool is_dict() const { return kind == Kind::Dict; }
  bool is_string() const { return kind == Kind::String; }
  bool is_bool() const { return kind == Kind::Bool; }
};

using PlistDict = std::unordered_map<std::string, PlistValue>;

// The value an element stands for, by its name: "dict", "array" (no items
// kept), "integer" and "real" (no value kept), "true", "false"; any other name
// is a String of the element's text. Cannot fail.
PlistValue read_plist_value(const XmlElement& element);

// The member of a non-empty Dict under the key; null otherwise.
const PlistValue* plist_get(const PlistValue& value, std::string_view key);

// Every maximal run of 0-9, "-" and "." that reads as a number, in order, as
// 32-bit floats; other characters only separate runs, bad runs are skipped.
std::vector<float> parse_plist_numbers(std::string_view text);

}  // namespace q
