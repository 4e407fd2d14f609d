/*
 * Parses XML leniently into a tree whose names, texts and lists live in one arena owned by the
 * document. parse_xml_document skips what stands before the root element, and the reader then
 * descends recursively, one call per element. Pieces of input are repaired to valid UTF-8, and
 * references are decoded in texts and attribute values but not in names or CDATA. A failure at any
 * depth gives an empty document instead of a partial tree, and whatever follows the root element
 * is not read.
 */
#include "data/xml.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include "data/tree_arena.hpp"
#include "data/utf8.hpp"

namespace q {

namespace {

constexpr std::size_t npos = std::string_view::npos;

bool is_xml_space(char c) {
  return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

bool ends_name(char c) {
  return is_xml_space(c) || c == '/' || c == '=' || c == '>';
}

bool starts_with_at(std::string_view text, std::size_t pos, std::string_view what) {
  // pos must not exceed the text's size, or the unsigned subtraction would wrap around.
  return text.size() - pos >= what.size() && text.compare(pos, what.size(), what) == 0;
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

void append_entities_decoded(std::string& out, std::string_view text);

// Appends a cut piece of the input made into valid text again, with its
// references decoded when `references` is set.
void append_piece(std::string& out, std::string_view bytes, bool references) {
  // All bytes are combined with OR, so high stays below 0x80 only for pure ASCII, which needs no
  // UTF-8 check. The same pass notes whether there is an "&" to decode.
  unsigned char high = 0;
  bool ampersand = false;
  for (const char c : bytes) {
    high |= static_cast<unsigned char>(c);
    ampersand |= c == '&';
  }
  if (high < 0x80 || is_valid_utf8(bytes)) {
    if (ampersand && references) {
      append_entities_decoded(out, bytes);
    } else {
      out.append(bytes);
    }
  } else if (references) {
    // The raw bytes are repaired first, so the decoder works on valid text.
    append_entities_decoded(out, utf8_lossy(bytes));
  } else {
    out += utf8_lossy(bytes);
  }
}

std::size_t name_end(std::string_view text, std::size_t pos) {
  while (pos < text.size() && !ends_name(text[pos])) ++pos;
  return pos;
}

}  // namespace

// Reads one element into a document. The attributes and children of the
// elements still open wait on stacks, and their texts on one text stack, until
// the element ends and they move into the arena.
class XmlReader {
 public:
  explicit XmlReader(XmlCursor& cursor) : cursor_(cursor), text_(cursor.text) {}

  XmlDocument read() {
    XmlDocument document;
    // The arena belongs to the document from the start, so a failed read frees everything stored
    // so far along with it.
    document.arena_ = std::make_unique<TreeArena>();
    arena_ = document.arena_.get();
    XmlElement root;
    if (!element(1, root)) return XmlDocument();
    document.root_ = root;
    return document;
  }

 private:
  void skip_space() {
    while (cursor_.pos < text_.size() && is_xml_space(text_[cursor_.pos])) ++cursor_.pos;
  }

  // The name at the cursor, made valid, in the arena.
  std::string_view name() {
    const std::size_t start = cursor_.pos;
    // The name may be empty, for instance when a space directly follows the "<".
    cursor_.pos = name_end(text_, start);
    return store(text_.substr(start, cursor_.pos - start), false);
  }

  // The piece made valid (and decoded), in the arena.
  std::string_view store(std::string_view bytes, bool references) {
    unsigned char high = 0;
    bool ampersand = false;
    for (const char c : bytes) {
      high |= static_cast<unsigned char>(c);
      ampersand |= c == '&';
    }
    // Plain ASCII with nothing to decode goes straight into the arena. Other pieces are built in
    // the scratch buffer first, because their final length is not known beforehand.
    if (high < 0x80 && !(ampersand && references)) return arena_->copy(bytes);
    scratch_.clear();
    append_piece(scratch_, bytes, references);
    return arena_->copy(std::string_view(scratch_));
  }

  // Reads the attribute section; true with the cursor after the start tag's
  // ">" when content follows, true with `empty` set after an empty-element
  // tag.
  bool read_attributes(bool& empty) {
    for (;;) {
      skip_space();
      if (cursor_.pos >= text_.size()) return false;
      const char c = text_[cursor_.pos];
      if (c == '/') {
        // Anything between the "/" and the next ">" is ignored, attributes included.
        if (!skip_to_close(cursor_, cursor_.pos + 1)) return false;
        empty = true;
        return true;
      }
      if (c == '>') {
        ++cursor_.pos;
        empty = false;
        return true;
      }
      const std::size_t name_start = cursor_.pos;
      cursor_.pos = name_end(text_, name_start);
      const std::string_view raw_name = text_.substr(name_start, cursor_.pos - name_start);
      skip_space();
      // Each round moves the cursor on: either the name took at least one byte, or the byte here
      // is "=" and an attribute with an empty name is read.
      if (cursor_.pos >= text_.size() || text_[cursor_.pos] != '=') continue;  // no value: dropped
      ++cursor_.pos;
      skip_space();
      // Whatever byte follows is the quote.
      if (cursor_.pos + 1 >= text_.size()) return false;
      const char quote = text_[cursor_.pos];
      // In a tag holding a=5 b=5, the quote is the first "5" and the value is " b=".
      const std::size_t close = text_.find(quote, cursor_.pos + 1);
      if (close == npos) return false;
      XmlAttribute attribute;
      attribute.name = store(raw_name, false);
      // The closing quote is looked for in the raw text and references are decoded afterwards, so
      // an encoded quote inside the value does not end it.
      attribute.value = store(text_.substr(cursor_.pos + 1, close - cursor_.pos - 1), true);
      // Repeated names are all kept; find_attribute returns the first.
      attributes_.push_back(attribute);
      cursor_.pos = close + 1;
    }
  }

  // Reads the element whose "<" is at the cursor into `out`.
  bool element(int depth, XmlElement& out) {
    // The root has depth 1. The limit bounds the recursion, and with it the use of the call stack,
    // for deeply nested input.
    if (depth > kXmlMaxDepth) return false;
    if (cursor_.pos >= text_.size() || text_[cursor_.pos] != '<') return false;
    ++cursor_.pos;
    out.name = name();
    const std::size_t attributes_base = attributes_.size();
    bool empty = false;
    if (!read_attributes(empty)) return false;
    const std::size_t attribute_count = attributes_.size() - attributes_base;
    out.attributes = XmlList<XmlAttribute>(arena_->copy(attributes_.data() + attributes_base, attribute_count),
                                           static_cast<std::uint32_t>(attribute_count));
    // The attributes leave the stack before any child is read, so a child's attributes cannot mix
    // with them.
    attributes_.resize(attributes_base);
    if (empty) return true;
    if (cursor_.pos >= text_.size()) return false;

    // Everything below these marks belongs to elements that are still open further out, and must
    // be left as it is.
    const std::size_t text_base = texts_.size();
    const std::size_t children_base = children_.size();
    constexpr std::string_view kCdataOpen = "<![CDATA[";
    for (;;) {
      const std::size_t lt = text_.find('<', cursor_.pos);
      if (lt == npos) return false;
      // Text pieces around children and comments are joined: "x", a child, then "y" gives the text
      // "xy". Each piece is decoded by itself, so a reference cannot span a child or comment.
      if (lt > cursor_.pos) append_piece(texts_, text_.substr(cursor_.pos, lt - cursor_.pos), true);
      if (lt + 1 >= text_.size()) return false;
      const char kind = text_[lt + 1];
      if (kind == '/') {
        // Any end tag closes the innermost open element; its name is not read.
        if (!skip_to_close(cursor_, lt)) return false;
        // The text is copied into the arena before the stack is cut back, since cutting it drops
        // those characters.
        out.text = arena_->copy(std::string_view(texts_).substr(text_base));
        texts_.resize(text_base);
        const std::size_t child_count = children_.size() - children_base;
        // Copying the child records is enough, because their names, texts and lists already lie in
        // the arena.
        out.children = XmlList<XmlElement>(arena_->copy(children_.data() + children_base, child_count),
                                           static_cast<std::uint32_t>(child_count));
        children_.resize(children_base);
        return true;
      }
      // Apart from CDATA sections and comments, markup that starts with "<!" ends at its first
      // ">".
      if (kind == '!') {
        if (starts_with_at(text_, lt, kCdataOpen)) {
          const std::size_t body = lt + kCdataOpen.size();
          if (text_.size() - body < 3) return false;
          const std::size_t end = text_.find("]]>", body);
          if (end == npos) return false;
          // References in CDATA stay as written, so "&amp;" remains five characters.
          append_piece(texts_, text_.substr(body, end - body), false);
          cursor_.pos = end + 3;
        } else if (starts_with_at(text_, lt, "<!--")) {
          if (!skip_comment(cursor_, lt)) return false;
        } else if (!skip_to_close(cursor_, lt)) {
          return false;
        }
      } else if (kind == '?') {
        if (!skip_to_close(cursor_, lt)) return false;
      } else {
        cursor_.pos = lt;
        XmlElement child;
        if (!element(depth + 1, child)) return false;
        // The child is pushed only once it is complete. Its own children have left the stack by
        // then, so siblings lie side by side and can be copied as one array.
        children_.push_back(child);
      }
      if (cursor_.pos >= text_.size()) return false;  // never closed
    }
  }

  XmlCursor& cursor_;
  const std::string_view text_;
  // Set by read() and owned by the document, not by the reader.
  TreeArena* arena_ = nullptr;
  std::vector<XmlAttribute> attributes_;
  std::vector<XmlElement> children_;
  std::string texts_;
  // Reused by store(), which clears it before each use, so nothing may keep a view into it.
  std::string scratch_;
};

namespace {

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
  // The sign may also follow the "x": "+41" in base 16 gives 65.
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
    // Checking after each digit keeps the 64-bit value from overflowing, however many digits there
    // are.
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
    // Only a lower-case "x" marks base 16. "#X41" goes to the decimal branch, fails there and
    // stays in the text as written.
    if (ref.size() >= 2 && ref[1] == 'x') {
      code = reference_number(ref.substr(2), 16);
    } else {
      code = reference_number(ref.substr(1), 10);
    }
    // Surrogates and values beyond U+10FFFF are refused here, so the source characters are kept;
    // append_utf8 would turn them into U+FFFD.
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

XmlDocument::XmlDocument() = default;
// The source's root is reset because its views would otherwise point into an arena that it no
// longer owns.
XmlDocument::XmlDocument(XmlDocument&& other) noexcept
    : arena_(std::move(other.arena_)), root_(std::exchange(other.root_, XmlElement{})) {}
XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept {
  // This releases the old tree, so the old root must not be read between this line and the next.
  arena_ = std::move(other.arena_);
  root_ = std::exchange(other.root_, XmlElement{});
  return *this;
}
XmlDocument::~XmlDocument() = default;

const std::string_view* XmlElement::find_attribute(std::string_view attribute_name) const {
  for (const XmlAttribute& attribute : attributes) {
    // The pointer leads into the document's arena and is valid only while the document lives.
    if (attribute.name == attribute_name) return &attribute.value;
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
  // If the cursor already stands on a character that ends names, the name is empty and the cursor
  // stays put.
  cursor.pos = name_end(cursor.text, start);
  std::string name;
  append_piece(name, cursor.text.substr(start, cursor.pos - start), false);
  return name;
}

XmlDocument parse_xml_element(XmlCursor& cursor) {
  // The reader works on the caller's cursor: after success it stands just past the element, after
  // a failure wherever reading stopped.
  return XmlReader(cursor).read();
}

XmlDocument parse_xml_document(std::string_view text) {
  XmlCursor cursor{text, 0};
  for (;;) {
    const std::size_t lt = text.find('<', cursor.pos);
    if (lt == npos || lt + 1 >= text.size()) return XmlDocument();
    const char kind = text[lt + 1];
    if (kind == '!' || kind == '?') {
      // A comment may contain ">", so it needs its full end marker; declarations and processing
      // instructions end at the first ">".
      const bool skipped = starts_with_at(text, lt, "<!--") ? skip_comment(cursor, lt) : skip_to_close(cursor, lt + 1);
      if (!skipped) return XmlDocument();
      continue;
    }
    cursor.pos = lt;
    return parse_xml_element(cursor);
  }
}

namespace {

void append_entities_decoded(std::string& out, std::string_view text) {
  std::size_t amp = text.find('&');
  if (amp == npos) {
    out.append(text);
    return;
  }
  std::size_t pos = 0;
  std::size_t semi = 0;  // first ";" after the current "&", reused while still ahead
  bool semi_known = false;
  while (amp != npos) {
    out.append(text.substr(pos, amp - pos));
    // A new search is made only once the last ";" lies behind, so many "&" in front of one distant
    // ";" do not each scan up to it.
    if (!semi_known || semi < amp) {
      semi = text.find(';', amp + 1);
      semi_known = true;
    }
    if (semi == npos) {
      // With no ";" left, no later "&" can start a reference either, so the rest is copied
      // unchanged.
      out.append(text.substr(amp));
      return;
    }
    if (append_reference(out, text.substr(amp + 1, semi - amp - 1))) {
      // Decoding goes on after the ";", so its output is not decoded again: "&amp;lt;" gives
      // "&lt;".
      pos = semi + 1;
    } else {
      // Only the "&" is copied and the search resumes right after it, so a real reference further
      // on is still found: "a&b&lt;" gives "a&b<".
      out += '&';
      pos = amp + 1;
    }
    amp = text.find('&', pos);
  }
  out.append(text.substr(pos));
}

}  // namespace

std::string decode_xml_entities(std::string_view text) {
  std::string out;
  // The input size is enough, since a reference is longer than what it stands for: "&lt;" takes
  // four bytes for one.
  out.reserve(text.size());
  append_entities_decoded(out, text);
  return out;
}

}  // namespace q
