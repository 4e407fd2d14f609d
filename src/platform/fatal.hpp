#pragma once
// Broken internal invariants end the process at once.
#include <source_location>
#include <string_view>

namespace q {

// Writes the text and the caller's source location to standard error and
// aborts without unwinding.
[[noreturn]] void fatal_error(std::string_view text,
                              std::source_location where = std::source_location::current());

}  // namespace q
