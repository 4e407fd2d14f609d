/*
 * Passes a web address to a replaceable opener: open_url drops text that is_openable_url rejects,
 * then calls whatever current_opener holds, at first SDL's.
 */
#include "platform/web_link.hpp"

#include <SDL.h>

#include <vector>

namespace q {

namespace {

void sdl_opener(std::span<const std::string> arguments) {
  // SDL starts the desktop's handler with an argument vector of its own.
  for (const std::string& url : arguments) SDL_OpenURL(url.c_str());
}

UrlOpener& current_opener() {
  static UrlOpener opener = sdl_opener;
  return opener;
}

}  // namespace

void set_url_opener(UrlOpener opener) {
  current_opener() = std::move(opener);
}

void reset_url_opener() {
  current_opener() = sdl_opener;
}

bool is_openable_url(std::string_view text) {
  if (!text.starts_with("http://") && !text.starts_with("https://")) return false;
  for (const char c : text) {
    // Plain char may be signed: without the cast a UTF-8 byte such as 0xC3 would be negative and
    // be refused as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

void open_url(std::string_view text) {
  if (!is_openable_url(text)) return;
  const UrlOpener& opener = current_opener();
  if (!opener) return;
  const std::vector<std::string> arguments{std::string(text)};
  opener(arguments);
}

}  // namespace q
