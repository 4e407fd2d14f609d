/*
 * Hands the whole run to program_main and returns its result as the exit status.
 */
#include "game/startup.hpp"

int main() {
  return q::program_main();
}
