#include "game/create_game.hpp"

#include <atomic>
#include <csignal>

#include "assets/asset_store.hpp"
#include "data/tables.hpp"
#include "data/utf8.hpp"
#include "game/scene_services.hpp"
#include "game/scene_switch.hpp"
#include "platform/display_mode.hpp"
#include "platform/files.hpp"
#include "platform/gamepad.hpp"
#include "platform/system.hpp"
#include "render/gl_backend.hpp"
#include "text/truetype.hpp"

namespace q {

std::optional<std::uint64_t> parse_seed(std::string_view text) {
  if (!text.empty() && text[0] == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

std::string_view string_table_file(std::string_view language) {
  if (language == "ja") return "string_ja.xml";
  if (language == "zh-tw") return "string_zh-tw.xml";
  return "string.xml";
}

std::string_view gallery_table_file(std::string_view language) {
  if (language == "ja") return "gallery_ja.xml";
  if (language == "zh-tw") return "gallery_zh-tw.xml";
  return "gallery.xml";
}

std::unique_ptr<Game> build_game(GameSetup setup) {
  auto game = std::make_unique<Game>();
  game->audio = setup.open_audio ? create_audio_system() : AudioSystem{std::make_shared<Mixer>(), {}, 0, nullptr};
  AssetStore& assets = *setup.assets;
  if (const auto text = read_asset_text(assets, string_table_file(setup.language))) {
    game->string_table = read_string_table(*text);
  }
  if (const auto text = read_asset_text(assets, gallery_table_file(setup.language))) {
    game->gallery_table = read_gallery_table(*text);
  }
  game->truetype_fallback = fallback_font_for_language(setup.language);
  std::optional<std::uint64_t> seed;
  if (setup.seed_text && is_valid_utf8(*setup.seed_text)) seed = parse_seed(*setup.seed_text);
  if (!seed) {
    const std::uint64_t ns = wall_time_nanoseconds();
    seed = ns == 0 ? 1 : ns;
  }
  game->rng = *seed | 1u;
  game->save_store = std::move(setup.save_store);
  game->assets = setup.assets;
  game->host = std::move(setup.host);
  load_sprite_sheet(assets, "gamesheet.plist");
  load_sprite_sheet(assets, "backgrounds.plist");
  apply_game_volume_settings(*game);
  switch_scene(*game, title_target(TitleEntry::StartUp));
  const auto display = game->save_store.values.find("displaysetting");
  game->borderless = display != game->save_store.values.end() && display->second.kind == SaveValue::Kind::String &&
                     display->second.string == "borderless";
  game->sprite_batch = new_sprite_batch(std::move(setup.backend));
  game->last_update_time = game->host.now ? game->host.now() : 0.0;
  return game;
}

namespace {

// The end-to-end tests' hold on the clock, set up only when
// "QUISTRAL_TEST_CLOCK_HOLD" is set (to "held": held from the first frame
// on): SIGUSR1 holds the clock (or lets it go), SIGUSR2 asks a held clock
// for one step. A held clock stops the process (SIGSTOP) once a frame, after
// the frame's input and before its steps, so that a test looks at each frame
// drawn and gives its input between two frames; the frame then runs the steps
// asked while it was stopped, none when none were.
std::atomic<bool> clock_hold_asked{false};
std::atomic<int> steps_asked{0};

void on_clock_hold_signal(int) {
  clock_hold_asked.store(!clock_hold_asked.load());
}

void on_step_signal(int) {
  steps_asked.fetch_add(1);
}

std::function<std::optional<int>()> clock_hold(bool held) {
  clock_hold_asked.store(held);
  std::signal(SIGUSR1, on_clock_hold_signal);
  std::signal(SIGUSR2, on_step_signal);
  return [taken = steps_asked.load()]() mutable -> std::optional<int> {
    if (!clock_hold_asked.load()) return std::nullopt;
    std::raise(SIGSTOP);
    const int asked = steps_asked.load();
    const int steps = asked - taken;
    taken = asked;
    return steps;
  };
}

}  // namespace

std::unique_ptr<WindowEvents> create_game(WindowShell& shell, SaveStore save_store,
                                          std::shared_ptr<AssetStore> assets) {
  GameSetup setup;
  setup.save_store = std::move(save_store);
  setup.assets = std::move(assets);
  setup.backend = std::make_unique<GlBackend>();
  setup.language = ui_language();
  setup.seed_text = environment_variable("TAVISA_SEED");
  // Wall time since 1970 whose differences come from the monotonic clock,
  // so a clock stepped backwards neither freezes nor races the game.
  const double wall0 = precise_wall_time();
  const double mono0 = monotonic_time();
  setup.host.now = [wall0, mono0] { return wall0 + (monotonic_time() - mono0); };
  setup.host.drawable_size = [&shell] { return shell.drawable_size(); };
  setup.host.request_quit = [&shell] { shell.request_quit(); };
  setup.host.poll_pad = [](int i) { return poll_game_pad(i); };
  if (const std::optional<std::string> hold = environment_variable("QUISTRAL_TEST_CLOCK_HOLD")) {
    setup.host.held_steps = clock_hold(*hold == "held");
  }
  // The windowed size to come back to is the client size at start (SDL
  // sizes windows by their client area).
  offer_current_windowed_size();
  auto game = build_game(std::move(setup));
  if (game->borderless) apply_display_mode(true);
  return game;
}

}  // namespace q
