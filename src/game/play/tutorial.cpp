#include "game/play/tutorial.hpp"

#include <charconv>

#include "base/fatal.hpp"
#include "game/play/message_box.hpp"
#include "game/play/play_tutorial.hpp"
#include "game/scene_input.hpp"

namespace q {

namespace play {

Tutorial& tutorial_state(Game& game) {
  PlayScene& run = play_scene(game);
  if (!run.tutorial) fatal_error("pas de tutoriel en cours");
  return *run.tutorial;
}

std::string format_retry_text(std::string_view text, float angle, float power) {
  static constexpr std::string_view kPlaceholder = "%2.0f";
  std::string out;
  std::size_t used = 0;
  std::size_t start = 0;
  for (std::size_t at = text.find(kPlaceholder); at != std::string_view::npos; at = text.find(kPlaceholder, start)) {
    out.append(text.substr(start, at - start));
    const double value = used == 0 ? angle : used == 1 ? power : 0.0;
    ++used;
    // to_chars with a precision rounds exactly as printf does.
    char digits[400];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 0);
    const std::size_t length = ec == std::errc{} ? static_cast<std::size_t>(end - digits) : 0;
    if (length < 2) out.append(2 - length, ' ');
    out.append(digits, length);
    start = at + kPlaceholder.size();
  }
  out.append(text.substr(start));
  return out;
}

void start_tutorial(Game& game) {
  (void)tutorial_state(game);
}

void tutorial_set_step(Game& game, std::uint8_t step) {
  tutorial_state(game).step = step;
}

void step_tutorial(Game& game) {
  (void)tutorial_state(game);
}

void step_message_box(Game& game) {
  Tutorial& tutorial = tutorial_state(game);
  if (tutorial.message_box) type_message_box(game, *tutorial.message_box);
}

}  // namespace play

void mark_tutorial_drag(Game& game, float, float) {
  (void)play::tutorial_state(game);
}

void release_in_tutorial(Game& game) {
  (void)play::tutorial_state(game);
}

}  // namespace q
