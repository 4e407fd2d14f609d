/*
 * Prints a message and its source location to standard error, then aborts the process.
 */
#include "base/fatal.hpp"

#include <cstdio>
#include <cstdlib>

namespace q {

void fatal_error(std::string_view text, SourceLocation where) {
  // The precision bounds the read, since a string_view need not end in a null byte.
  std::fprintf(stderr, "%.*s\n  at %s:%u (%s)\n", static_cast<int>(text.size()), text.data(), where.file_name(),
               static_cast<unsigned>(where.line()), where.function_name());
  std::fflush(stderr);
  std::abort();
}

}  // namespace q
