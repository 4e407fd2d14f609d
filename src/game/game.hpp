#pragma once
// src/game is the scene shell that every scene uses: the Game, the frame
// loop, scene requests, the switch and its transitions, the loader, input,
// pointer dispatch, focus and buttons. The scenes live in title/, options/,
// gallery/ and play/, and the shell reaches each through its entry.hpp.
//
// The Game: the whole game state and the window shell's event handler.
//
// Scene requests, scene states, the loader and input state have headers of
// their own; this one holds the callback tables, the Game record and the
// frame loop.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include "armature/armature_event.hpp"
#include "assets/asset_store.hpp"
#include "audio/audio_services.hpp"
#include "data/gallery_table.hpp"
#include "data/save_store.hpp"
#include "data/string_table.hpp"
#include "game/input_state.hpp"
#include "game/loader_state.hpp"
#include "game/scene_request.hpp"
#include "game/scene_state.hpp"
#include "node/node_arena.hpp"
#include "node/node_context.hpp"
#include "platform/window.hpp"
#include "render/screen_capture.hpp"
#include "render/sprite_batch.hpp"
#include "render/texture_cache.hpp"
#include "text/truetype.hpp"

namespace q {

// NodeCallback and PressCallback come from node/node_context.hpp, the
// armature event callbacks from armature/armature_event.hpp; the Game is
// their context.
struct ButtonCallbacks {
  std::unordered_map<NodeHandle, std::shared_ptr<NodeCallback>> tap;
  std::unordered_map<NodeHandle, std::shared_ptr<PressCallback>> press;
};

// The logical screen: 320 x 16/9 rounded to single precision, by 320.
inline constexpr float kLogicalWidth = 568.888916015625f;
inline constexpr float kLogicalHeight = 320.0f;

// Where the Game gets its time and window from; tests supply fakes.
struct GameHost {
  // Seconds since 1970; differences come from a monotonic source.
  std::function<double()> now;
  // Drawable size in pixels.
  std::function<std::array<float, 2>()> drawable_size;
  // Ends the window shell's loop.
  std::function<void()> request_quit;
  // Raw state of game pad i (buttons mask, left stick x, y), none when it fails.
  std::function<std::optional<std::array<std::int32_t, 3>>(int)> poll_pad;
  // A test hook, null for a player: while it gives a count, update_game runs
  // exactly that many steps, whatever time has passed.
  std::function<std::optional<int>()> held_steps;
};

// ---- The Game record ----

struct Game final : WindowEvents, NodeContext {
  AudioSystem audio;
  SceneBox scene;
  NodeArena nodes;
  std::vector<NodeHandle> menu_list;
  GalleryTable gallery_table;
  SaveStore save_store;
  std::optional<SceneRequest> pending_switch;
  std::optional<SceneRequest> scene_request;
  LoaderState loader;
  std::shared_ptr<AssetStore> assets;
  StringTable string_table;
  // The fallback font of TrueType labels, by the UI language.
  FallbackFont truetype_fallback = FallbackFont::Japanese;
  ArmatureEventCallbacks event_callbacks;
  ButtonCallbacks button_callbacks;
  std::array<float, 2> logical_size{kLogicalWidth, kLogicalHeight};
  std::uint64_t rng = 1;
  std::optional<NodeHandle> root;
  std::optional<NodeHandle> modal_menu;
  std::optional<NodeHandle> focus_highlight;
  std::optional<Transition> transition;
  // Null while no Button is pressed.
  NodeHandle pressed_menu;
  PointerState pointer_state = PointerState::Idle;
  NodeHandle pressed_button;
  FocusItem focus;
  bool press_to_scene = false;
  bool paused = false;
  SpriteBatch sprite_batch;
  std::array<PadSlot, 4> pad_slots{};
  std::optional<ScreenCapture> old_capture;
  std::optional<ScreenCapture> new_capture;
  PadState previous_pads{};
  TextureCache texture_cache;
  double last_update_time = 0.0;
  double step_accumulator = 0.0;
  bool borderless = false;
  bool pointer_held = false;

  GameHost host;
  // Counts every tick_game (for tests and diagnostics).
  std::uint64_t steps_run = 0;
  // The Enter key went down with Alt and toggled the display mode; its
  // key-up does not activate.
  bool enter_toggled_display = false;

  void update() override;
  void draw() override;
  void pointer_move(float x, float y) override;
  void pointer_down(int button, float x, float y) override;
  void pointer_up(int button, float x, float y) override;
  void key_down(Key key, KeyModifiers mods, bool repeat) override;
  void key_up(Key key, KeyModifiers mods) override;
  void touch(TouchPhase phase, std::uint64_t id, float x, float y) override;
};

// The Game that a callback's context is; callbacks run only with the Game.
inline Game& game_of(NodeContext& context) {
  return static_cast<Game&>(context);
}
// What the Game's builders take for a Button's tap: any function of the Game
// (a NodeCallback also fits).
using GameCallback = std::function<void(Game&, NodeHandle)>;
// A NodeCallback over a function of the Game.
template <typename F>
NodeCallback game_callback(F function) {
  return context_callback<Game>(std::move(function));
}

// A PressCallback over a function of the Game.
template <typename F>
PressCallback game_press_callback(F function) {
  return [function = std::move(function)](NodeContext& context, NodeHandle node, bool pressed) {
    function(game_of(context), node, pressed);
  };
}
// An ArmatureEventCallback over a function of the Game.
template <typename F>
ArmatureEventCallback game_event_callback(F function) {
  return [function = std::move(function)](NodeContext& context, NodeHandle node, const ArmatureEvent& event) {
    function(game_of(context), node, event);
  };
}

// A reader of package entries for the audio code.
AssetReader asset_reader(const std::shared_ptr<AssetStore>& assets);

// The frame loop.
void update_game(Game& game);
void tick_game(Game& game);
void draw_game(Game& game);

// The next value of the xorshift64 generator.
std::uint64_t next_random(Game& game);

// The scene whose state the Game holds; none while it holds none.
inline std::optional<Scene> scene_kind(const Game& game) {
  return scene_kind(game.scene);
}
// The same for a switch over the scenes: Interlude while no scene state is
// held (the interlude holds none).
inline Scene shown_scene(const Game& game) {
  return scene_kind(game).value_or(Scene::Interlude);
}

// The scene of the kind, or a fatal error with the text.
TitleScene& title_scene(Game& game);
play::PlayScene& play_scene(Game& game);
OptionScene& option_scene(Game& game);
GalleryScene& gallery_scene(Game& game);
GalleryPageScene& gallery_page_scene(Game& game);

// Replaces the current scene state; a page shown over a run goes with the
// run. Called where T is complete.
template <typename T>
T& set_scene(Game& game, std::unique_ptr<T> state) {
  T& ref = *state;
  game.scene.record = SceneOwner<T>(state.release());
  game.scene.page_over_run.reset();
  return ref;
}

}  // namespace q
