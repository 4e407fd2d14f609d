#pragma once
// The one grammar of decimal number texts shared by every reader of the
// package and the save file: an optional sign, digits with an optional point
// (digits on at least one side), an optional exponent; or INF, INFINITY or NAN
// in any letter case. Nothing may stand before or after it.
#include <optional>
#include <string_view>

namespace q {

// True when the whole text follows the grammar.
bool is_number_text(std::string_view text);

// The correctly rounded value of the text in the target precision, or none
// when the text does not follow the grammar. Values beyond the range give
// infinity, values below it zero, both with the text's sign.
std::optional<double> parse_number_double(std::string_view text);
std::optional<float> parse_number_float(std::string_view text);

}  // namespace q
