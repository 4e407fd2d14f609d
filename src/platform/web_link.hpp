#pragma once
// Opening web addresses in the user's browser.
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace q {

// Hands an address to the system as an argument vector (never a shell
// command line); the vector holds the address as its one argument.
using UrlOpener = std::function<void(std::span<const std::string> arguments)>;

// Replaces the opener (tests); an empty one leaves addresses unopened. The
// default opener is SDL_OpenURL.
void set_url_opener(UrlOpener opener);
// The default opener back.
void reset_url_opener();

// Whether the text may be opened: it begins with "http://" or "https://"
// (case-sensitive) and holds no control byte (below 0x20, or 0x7F).
bool is_openable_url(std::string_view text);

// Opens the address with the opener when it may be opened; anything else is
// ignored silently, and so is a failing opener.
void open_url(std::string_view text);

}  // namespace q
