/*
 * Mouse, touch, keys and pads are reduced here to a few shared actions: pointer press, move and
 * release, focus moves, activate, back, pause and display mode. Mouse and touch go through the
 * same three pointer helpers, which convert window points to logical ones and use pointer_held to
 * ignore moves and releases without a press. Keys and pads share activate_press on the way down
 * and on_activate on the way up. Pads are polled and compared with the previous poll, while the
 * window's events arrive through the Game methods.
 */
#include "game/input.hpp"

#include "data/save_store.hpp"
#include "game/focus.hpp"
#include "game/play/entry.hpp"
#include "game/pointer_dispatch.hpp"
#include "platform/display_mode.hpp"
#include "render/frame.hpp"

namespace q {

namespace {

// These are indices into PadState, so their order must stay that of its eight entries.
enum PadButton : std::size_t { kUp, kDown, kLeft, kRight, kA, kB, kStart, kBack };

Vec2 logical_point(Game& game, float x, float y) {
  const auto [w, h] = game.host.drawable_size ? game.host.drawable_size() : std::array<float, 2>{0.0f, 0.0f};
  return window_to_logical(w, h, game.logical_size[0], game.logical_size[1], x, y);
}

void press_pointer(Game& game, float x, float y) {
  game.pointer_held = true;
  // Pointer use takes the focus away before the press is dispatched.
  if (game.focus.kind != FocusKind::None) set_focus(game, FocusItem{});
  const Vec2 p = logical_point(game, x, y);
  on_pointer_press(game, p.x, p.y);
}

void move_pointer(Game& game, float x, float y) {
  if (!game.pointer_held) return;
  const Vec2 p = logical_point(game, x, y);
  on_pointer_move(game, p.x, p.y);
}

void release_pointer(Game& game, float x, float y) {
  if (!game.pointer_held) return;
  // Cleared before the dispatch, so a second release without a new press is dropped above.
  game.pointer_held = false;
  const Vec2 p = logical_point(game, x, y);
  on_pointer_release(game, p.x, p.y);
}

bool is_activate_key(Key key) {
  return key == Key::Space || key == Key::Enter || key == Key::KeypadEnter;
}

}  // namespace

// The y axis is flipped before the viewport's offset is taken off, so that offset counts from the
// bottom. With a viewport 800 wide at x 100 and a logical width of 400, k is 2 and window x 300
// becomes (300 - 100) / 2 = 100.
Vec2 window_to_logical(float width, float height, float logical_width, float logical_height, float x, float y) {
  const PixelRect area = letterbox_viewport(width, height, logical_width, logical_height);
  const float k = static_cast<float>(area.width) / logical_width;
  return {(x - static_cast<float>(area.x)) / k, (height - y - static_cast<float>(area.y)) / k};
}

PadState decode_pad(const std::array<std::int32_t, 3>& raw) {
  const std::int32_t buttons = raw[0];
  const std::int32_t x = raw[1];
  const std::int32_t y = raw[2];
  PadState s{};
  // The stick counts as a direction only beyond the threshold: y = 15698 is still neutral, 15699
  // is up. Stick and direction bits are merged, so either one is enough.
  s[kUp] = (buttons & 0x0001) != 0 || y > 15698;
  s[kDown] = (buttons & 0x0002) != 0 || y < -15698;
  s[kLeft] = (buttons & 0x0004) != 0 || x < -15698;
  s[kRight] = (buttons & 0x0008) != 0 || x > 15698;
  s[kA] = (buttons & 0x1000) != 0;
  s[kB] = (buttons & 0x2000) != 0;
  s[kStart] = (buttons & 0x0010) != 0;
  s[kBack] = (buttons & 0x0020) != 0;
  return s;
}

void poll_game_pads(Game& game) {
  PadState combined{};
  for (int i = 0; i < 4; ++i) {
    PadSlot& slot = game.pad_slots[static_cast<std::size_t>(i)];
    // A failed poll sets 120, so the next 120 updates skip this pad and the one after polls it
    // again.
    if (slot.failed && slot.countdown != 0) {
      --slot.countdown;
      continue;
    }
    const auto raw = game.host.poll_pad ? game.host.poll_pad(i) : std::nullopt;
    if (!raw) {
      slot.failed = true;
      slot.countdown = 120;
      continue;
    }
    slot.failed = false;
    const PadState s = decode_pad(*raw);
    // Buttons are or-ed over the pads: one held on two pads counts as released only when both let
    // go.
    for (std::size_t k = 0; k < s.size(); ++k) combined[k] = combined[k] || s[k];
  }
  const PadState old = game.previous_pads;
  // Stored before any action, so the early return below still leaves a correct state for the next
  // poll.
  game.previous_pads = combined;
  const auto pressed = [&](std::size_t b) { return combined[b] && !old[b]; };
  const auto released = [&](std::size_t b) { return !combined[b] && old[b]; };
  // While both are held, no other button acts. The quit request goes out only on the poll where
  // the pair first becomes complete.
  if (combined[kStart] && combined[kBack]) {
    if (!(old[kStart] && old[kBack]) && game.host.request_quit) game.host.request_quit();
    return;
  }
  if (pressed(kUp)) move_focus(game, FocusDirection::Up);
  if (pressed(kDown)) move_focus(game, FocusDirection::Down);
  if (pressed(kLeft)) move_focus(game, FocusDirection::Left);
  if (pressed(kRight)) move_focus(game, FocusDirection::Right);
  if (pressed(kA))
    activate_press(game);
  else if (released(kA))
    on_activate(game);
  if (pressed(kB)) on_back(game);
  // START acts on release, so that it can still become part of the quit pair. If BACK was held at
  // the previous poll, the release does not pause.
  if (released(kStart) && !old[kBack]) toggle_pause(game);
}

void activate_press(Game& game) {
  const FocusItem focus = current_focus(game);
  if (focus.kind == FocusKind::MenuButton) {
    // The centre goes straight to the dispatch, since press_pointer would drop the focus that this
    // press relies on.
    const Vec2 centre = node_center(game.nodes, focus.node);
    on_pointer_press(game, centre.x, centre.y);
  } else if (focus.kind == FocusKind::None) {
    on_pointer_press(game, -10000.0f, -10000.0f);
  }
}

void toggle_pause(Game& game) {
  if (game.transition || game.pending_switch || scene_kind(game) != Scene::Run) return;
  if (game.scene.page_over_run) return;
  play::toggle_run_pause(game);
}

void toggle_display_mode(Game& game) {
  game.borderless = !game.borderless;
  apply_display_mode(game.borderless);
  SaveValue value;
  value.kind = SaveValue::Kind::String;
  value.string = game.borderless ? "borderless" : "window";
  set_setting(game.save_store, "displaysetting", value);
}

void Game::pointer_down(int button, float x, float y) {
  if (button == 0) press_pointer(*this, x, y);
}

void Game::pointer_move(float x, float y) {
  move_pointer(*this, x, y);
}

void Game::pointer_up(int button, float x, float y) {
  if (button == 0) release_pointer(*this, x, y);
}

void Game::touch(TouchPhase phase, std::uint64_t, float x, float y) {
  switch (phase) {
    case TouchPhase::Began:
      press_pointer(*this, x, y);
      break;
    case TouchPhase::Moved:
      move_pointer(*this, x, y);
      break;
    case TouchPhase::Ended:
      release_pointer(*this, x, y);
      break;
    case TouchPhase::Cancelled:
      break;
  }
}

void Game::key_down(Key key, KeyModifiers mods, bool repeat) {
  // Held keys act once, so a held arrow moves the focus one place only.
  if (repeat) return;
  // Tested before the activate keys, because Enter is one of them and Alt+Enter would otherwise
  // press as well.
  if (key == Key::F11 || (key == Key::Enter && mods.alt)) {
    // Remembered for key_up, which must not activate on this Enter's release. Alt may already be
    // up by then, so the modifiers cannot tell.
    if (key == Key::Enter) enter_toggled_display = true;
    toggle_display_mode(*this);
    return;
  }
  if (is_activate_key(key)) {
    // A plain Enter clears the mark, so its own release activates.
    if (key == Key::Enter) enter_toggled_display = false;
    activate_press(*this);
    return;
  }
  switch (key) {
    case Key::P:
      toggle_pause(*this);
      break;
    case Key::Escape:
      on_back(*this);
      break;
    case Key::Up:
      move_focus(*this, FocusDirection::Up);
      break;
    case Key::Down:
      move_focus(*this, FocusDirection::Down);
      break;
    case Key::Left:
      move_focus(*this, FocusDirection::Left);
      break;
    case Key::Right:
      move_focus(*this, FocusDirection::Right);
      break;
    default:
      break;
  }
}

void Game::key_up(Key key, KeyModifiers) {
  if (!is_activate_key(key)) return;
  if (key == Key::Enter && enter_toggled_display) {
    enter_toggled_display = false;
    return;
  }
  on_activate(*this);
}

}  // namespace q
