/*
 * Turns XML elements into property-list values and picks floats out of geometry texts. Dicts are
 * read recursively into a map, which the lookup then searches; of arrays and numbers only the kind
 * is kept.
 */
#include "data/plist.hpp"

#include "data/number_text.hpp"

namespace q {

namespace {

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

PlistValue read_plist_value(const XmlElement& element) {
  PlistValue value;
  const std::string_view name = element.name;
  if (name == "dict") {
    value.kind = PlistValue::Kind::Dict;
    const std::string_view* pending_key = nullptr;
    for (const XmlElement& child : element.children) {
      if (child.name == "key") {
        // A key followed by another key is replaced by it, and a value with no key waiting is
        // skipped.
        pending_key = &child.text;
      } else if (pending_key != nullptr) {
        // When a key is repeated, the last value wins.
        value.dict.insert_or_assign(std::string(*pending_key), read_plist_value(child));
        pending_key = nullptr;
      }
    }
  } else if (name == "array") {
    value.kind = PlistValue::Kind::Array;
  } else if (name == "integer" || name == "real") {
    value.kind = PlistValue::Kind::Number;
  } else if (name == "true" || name == "false") {
    value.kind = PlistValue::Kind::Bool;
    value.boolean = name == "true";
  } else {
    value.kind = PlistValue::Kind::String;
    value.string = element.text;
  }
  return value;
}

const PlistValue* plist_get(const PlistValue& value, std::string_view key) {
  if (value.kind != PlistValue::Kind::Dict || value.dict.empty()) return nullptr;
  const auto it = value.dict.find(std::string(key));
  return it == value.dict.end() ? nullptr : &it->second;
}

std::vector<float> parse_plist_numbers(std::string_view text) {
  std::vector<float> numbers;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!is_number_char(text[i])) {
      ++i;
      continue;
    }
    // "{1,-2.5}" gives 1 and -2.5. A run like "1-2" is taken whole, fails to parse and is dropped,
    // while "1e5" gives 1 and 5 because "e" separates runs.
    const std::size_t start = i;
    while (i < text.size() && is_number_char(text[i])) ++i;
    if (const std::optional<float> number = parse_number_float(text.substr(start, i - start))) {
      numbers.push_back(*number);
    }
  }
  return numbers;
}

}  // namespace q
