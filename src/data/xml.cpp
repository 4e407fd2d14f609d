#include "data/xml.hpp"

#include <cstdint>

#include "data/utf8.hpp"

namespace q {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_xml_space(char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

bool ends_name(char c) { return is_xml_space(c) || c == '/' || c == '=' || c == '>'; }

void skip_space(XmlCursor& cursor) {
  while (cursor.pos < cursor.text.size() && is_xml_space(cursor.text[cursor.pos])) ++cursor.pos;
}

bool starts_with_at(std::string_view text, std::size_t pos, std::string_view what) {
  return text.size() - pos >= what.size() && text.compare(pos, what.size(), what) == 0;
}

// A cut piece of the input made into valid text again.
std::string piece(std::string_view bytes) {
  if (is_valid_utf8(bytes)) return std::string(bytes);
  return utf8_lossy(bytes);
}

// Skips the comment whose "<" is at `from`: the end marker is searched from
// that "<" on, so "<!-->" is already complete. False when it is never closed.
bool skip_comment(XmlCursor& cursor, std::size_t from) {
  const std::size_t end = cursor.text.find("-->", from);
  if (end == npos) return false;
  cursor.pos = end + 3;
  return true;
}

// Skips up to and including the first ">" from `from`.
bool skip_to_close(XmlCursor& cursor, std::size_t from) {
  const std::size_t end = cursor.text.find('>', from);
  if (end == npos) return false;
  cursor.pos = end + 1;
  return true;
}

// Reads the attribute section; true with the cursor after the start tag's ">"
// when content follows, true with `empty` set after an empty-element tag.
bool read_attributes(XmlCursor& cursor, XmlElement& element, bool& empty) {
  const std::string_view text = cursor.text;
  for (;;) {
    skip_space(cursor);
    if (cursor.pos >= text.size()) return false;
    const char c = text[cursor.pos];
    if (c == '/') {
      if (!skip_to_close(cursor, cursor.pos + 1)) return false;
      empty = true;
      return true;
    }
    if (c == '>') {
      ++cursor.pos;
      empty = false;
      return true;
    }
    std::string attribute_name = parse_xml_name(cursor);
    skip_space(cursor);
    if (cursor.pos >= text.size() || text[cursor.pos] != '=') continue;  // no value: dropped
    ++cursor.pos;
    skip_space(cursor);
    // Whatever byte follows is the quote.
    if (cursor.pos + 1 >= text.size()) return false;
    const char quote = text[cursor.pos];
    const std::size_t close = text.find(quote, cursor.pos + 1);
    if (close == npos) return false;
    std::string value = decode_xml_entities(piece(text.substr(cursor.pos + 1, close - cursor.pos - 1)));
    element.attributes.emplace_back(std::move(attribute_name), std::move(value));
    cursor.pos = close + 1;
  }
}

void append_text_run(XmlElement& element, std::string_view run) {
  if (run.empty()) return;
  element.text += decode_xml_entities(piece(run));
}

std::optional<XmlElement> read_element(XmlCursor& cursor, int depth) {
  if (depth > kXmlMaxDepth) return std::nullopt;
  const std::string_view text = cursor.text;
  if (cursor.pos >= text.size() || text[cursor.pos] != '<') return std::nullopt;
  ++cursor.pos;
  XmlElement element;
  element.name = parse_xml_name(cursor);
  bool empty = false;
  if (!read_attributes(cursor, element, empty)) return std::nullopt;
  if (empty) return element;
  if (cursor.pos >= text.size()) return std::nullopt;

  constexpr std::string_view kCdataOpen = "<![CDATA[";
  for (;;) {
    const std::size_t lt = text.find('<', cursor.pos);
    if (lt == npos) return std::nullopt;
    append_text_run(element, text.substr(cursor.pos, lt - cursor.pos));
    if (lt + 1 >= text.size()) return std::nullopt;
    const char kind = text[lt + 1];
    if (kind == '/') {
      // Any end tag closes the innermost open element; its name is not read.
      if (!skip_to_close(cursor, lt)) return std::nullopt;
      return element;
    }
    if (kind == '!') {
      if (starts_with_at(text, lt, kCdataOpen)) {
        const std::size_t body = lt + kCdataOpen.size();
        if (text.size() - body < 3) return std::nullopt;
        const std::size_t end = text.find("]]>", body);
        if (end == npos) return std::nullopt;
        element.text += piece(text.substr(body, end - body));
        cursor.pos = end + 3;
      } else if (starts_with_at(text, lt, "<!--")) {
        if (!skip_comment(cursor, lt)) return std::nullopt;
      } else if (!skip_to_close(cursor, lt)) {
        return std::nullopt;
      }
    } else if (kind == '?') {
      if (!skip_to_close(cursor, lt)) return std::nullopt;
    } else {
      cursor.pos = lt;
      std::optional<XmlElement> child = read_element(cursor, depth + 1);
      if (!child) return std::nullopt;
      element.children.push_back(std::move(*child));
    }
    if (cursor.pos >= text.size()) return std::nullopt;  // never closed
  }
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

unsigned hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

// Digits of a character reference in base 10 or 16, one leading "+" allowed;
// none unless at least one digit stands there and the value fits in 32 bits.
std::optional<std::uint32_t> reference_number(std::string_view digits, unsigned base) {
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    unsigned d;
    if (base == 16) {
      if (!is_hex_digit(c)) return std::nullopt;
      d = hex_value(c);
    } else {
      if (c < '0' || c > '9') return std::nullopt;
      d = static_cast<unsigned>(c - '0');
    }
    value = value * base + d;
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// Appends what the reference between "&" and ";" stands for; false when it is
// no reference.
bool append_reference(std::string& out, std::string_view ref) {
  if (ref == "lt") {
    out += '<';
  } else if (ref == "gt") {
    out += '>';
  } else if (ref == "amp") {
    out += '&';
  } else if (ref == "quot") {
    out += '"';
  } else if (ref == "apos") {
    out += '\'';
  } else if (!ref.empty() && ref.front() == '#') {
    std::optional<std::uint32_t> code;
    if (ref.size() >= 2 && ref[1] == 'x') {
      code = reference_number(ref.substr(2), 16);
    } else {
      code = reference_number(ref.substr(1), 10);
    }
    if (!code || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return false;
    if (*code == 0) {
      out += '\0';
    } else {
      append_utf8(out, *code);
    }
  } else {
    return false;
  }
  return true;
}

}  // namespace

const std::string* XmlElement::find_attribute(std::string_view attribute_name) const {
  for (const auto& [key, value] : attributes) {
    if (key == attribute_name) return &value;
  }
  return nullptr;
}

const XmlElement* XmlElement::find_child(std::string_view child_name) const {
  for (const XmlElement& child : children) {
    if (child.name == child_name) return &child;
  }
  return nullptr;
}

std::string parse_xml_name(XmlCursor& cursor) {
  const std::size_t start = cursor.pos;
  while (cursor.pos < cursor.text.size() && !ends_name(cursor.text[cursor.pos])) ++cursor.pos;
  return piece(cursor.text.substr(start, cursor.pos - start));
}

std::optional<XmlElement> parse_xml_element(XmlCursor& cursor) { return read_element(cursor, 1); }

std::optional<XmlElement> parse_xml_document(std::string_view text) {
  XmlCursor cursor{text, 0};
  for (;;) {
    const std::size_t lt = text.find('<', cursor.pos);
    if (lt == npos || lt + 1 >= text.size()) return std::nullopt;
    const char kind = text[lt + 1];
    if (kind == '!' || kind == '?') {
      const bool skipped = starts_with_at(text, lt, "<!--") ? skip_comment(cursor, lt) : skip_to_close(cursor, lt + 1);
      if (!skipped) return std::nullopt;
      continue;
    }
    cursor.pos = lt;
    return parse_xml_element(cursor);
  }
}

std::string decode_xml_entities(std::string_view text) {
  std::size_t amp = text.find('&');
  if (amp == npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  std::size_t semi = 0;  // first ";" after the current "&", reused while still ahead
  bool semi_known = false;
  while (amp != npos) {
    out.append(text, pos, amp - pos);
    if (!semi_known || semi < amp) {
      semi = text.find(';', amp + 1);
      semi_known = true;
    }
    if (semi == npos) {
      out.append(text, amp);
      return out;
    }
    if (append_reference(out, text.substr(amp + 1, semi - amp - 1))) {
      pos = semi + 1;
    } else {
      out += '&';
      pos = amp + 1;
    }
    amp = text.find('&', pos);
  }
  out.append(text, pos);
  return out;
}

}  // namespace q
