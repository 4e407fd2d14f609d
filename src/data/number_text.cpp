/*
 * Checks decimal number texts against one grammar and converts them to float or double. Both
 * public parsers go through the same template, which runs the grammar check first, so the later
 * steps can take the shape of the text for granted. The conversion itself is left to
 * std::from_chars, and a text it reports as out of range is settled as infinity or zero by a
 * separate estimate of its order of magnitude.
 */
#include "data/number_text.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace q {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool equals_ignoring_case(std::string_view a, std::string_view upper) {
  if (a.size() != upper.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != upper[i]) return false;
  }
  return true;
}

// Order of magnitude of a finite grammar-checked text: the decimal exponent of
// its first non-zero digit (only its sign matters to the caller).
long long magnitude(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  long long int_digits = 0;
  long long leading_frac_zeros = 0;
  bool seen_nonzero = false;
  for (; i < t.size() && is_digit(t[i]); ++i) {
    if (t[i] != '0') seen_nonzero = true;
    // Zeros in front of the first non-zero digit do not count, so "007" gives 1 and "0" gives 0.
    if (seen_nonzero) ++int_digits;
  }
  if (i < t.size() && t[i] == '.') {
    ++i;
    for (; i < t.size() && is_digit(t[i]); ++i) {
      if (!seen_nonzero) {
        if (t[i] == '0') {
          ++leading_frac_zeros;
        } else {
          seen_nonzero = true;
        }
      }
    }
  }
  long long exp = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    for (; i < t.size() && is_digit(t[i]); ++i) {
      // The cap keeps a very long exponent from overflowing: once the value reaches 1000000000,
      // further digits are passed over without being added.
      if (exp < 1000000000) exp = exp * 10 + (t[i] - '0');
    }
    if (neg) exp = -exp;
  }
  // "12.5e3" gives 3 + 2 = 5, and "0.001e-2" gives -2 - 2 = -4.
  return int_digits > 0 ? exp + int_digits : exp - leading_frac_zeros;
}

template <typename T>
std::optional<T> parse_number(std::string_view text) {
  if (!is_number_text(text)) return std::nullopt;
  bool negative = false;
  std::string_view body = text;
  // The grammar needs at least a digit or a word, so body is not empty here. The sign is taken off
  // by hand because std::from_chars does not accept a leading "+".
  if (body[0] == '+' || body[0] == '-') {
    negative = body[0] == '-';
    body.remove_prefix(1);
  }
  if (equals_ignoring_case(body, "INF") || equals_ignoring_case(body, "INFINITY")) {
    return negative ? -std::numeric_limits<T>::infinity() : std::numeric_limits<T>::infinity();
  }
  if (equals_ignoring_case(body, "NAN")) {
    return negative ? -std::numeric_limits<T>::quiet_NaN() : std::numeric_limits<T>::quiet_NaN();
  }
  T value{};
  const auto [ptr, ec] = std::from_chars(body.data(), body.data() + body.size(), value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports overflow and underflow with the same code and leaves value unchanged, so
    // the magnitude has to decide. "1e400" gives 401 and becomes infinity; "1e-400" gives -399 and
    // becomes zero.
    value = magnitude(body) > 0 ? std::numeric_limits<T>::infinity() : T(0);
  } else if (ec != std::errc() || ptr != body.data() + body.size()) {
    return std::nullopt;
  }
  // Negating last carries the sign over to infinity and zero as well, so "-1e-400" gives -0.0.
  return negative ? -value : value;
}

}  // namespace

bool is_number_text(std::string_view t) {
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  const std::string_view body = t.substr(i);
  if (equals_ignoring_case(body, "INF") || equals_ignoring_case(body, "INFINITY") ||
      equals_ignoring_case(body, "NAN")) {
    return true;
  }
  // Digits on both sides of the point share one count, so "5." and ".5" pass while "." alone
  // fails.
  std::size_t digits = 0;
  while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && is_digit(t[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < t.size() && is_digit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == t.size();
}

std::optional<double> parse_number_double(std::string_view text) {
  return parse_number<double>(text);
}
std::optional<float> parse_number_float(std::string_view text) {
  return parse_number<float>(text);
}

}  // namespace q
