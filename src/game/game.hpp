#pragma once
// The Game: the whole game state and the window shell's event handler.
//
// Sections: scene requests and transitions; scene states; loader and input
// state; the Game record; the frame loop.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>

#include "armature/armature_event.hpp"
#include "assets/asset_store.hpp"
#include "audio/audio_services.hpp"
#include "data/gallery_table.hpp"
#include "data/save_store.hpp"
#include "data/string_table.hpp"
#include "node/node_arena.hpp"
#include "platform/window.hpp"
#include "render/screen_capture.hpp"
#include "render/sprite_batch.hpp"
#include "render/texture_cache.hpp"

namespace q {

// ---- Scene requests and transitions ----

enum class SceneKind : std::uint8_t { None = 0, Title = 1, Play = 2, Options = 3, Gallery = 4, GalleryPage = 5 };

struct SceneTarget {
  // 0 title, 1 run, 2 run with the tutorial, 3 options, 4 gallery,
  // 5 gallery page, 6 interlude.
  std::uint8_t scene = 0;
  // Scene 2: the tutorial was started from the options.
  std::uint8_t flag = 0;
  // Scene 0: the title's entry variant; scene 5: the content id.
  std::int32_t variant = 0;
};

enum class TransitionKind : std::uint8_t { Fade = 0, Shutter = 1, Cut = 2 };

struct SceneRequest {
  SceneTarget target;
  TransitionKind kind = TransitionKind::Cut;
  float duration = 0.0f;
  float centre_x = 0.0f;
  float centre_y = 0.0f;
  float close_x = 0.0f;
  float close_y = 0.0f;
};

struct Transition {
  TransitionKind kind = TransitionKind::Fade;
  float duration = 0.0f;
  float centre_x = 0.0f;
  float centre_y = 0.0f;
  float close_x = 0.0f;
  float close_y = 0.0f;
  float elapsed = 0.0f;
};

// ---- Scene states (filled by the menu and play code) ----

struct TitleScene {
  std::vector<NodeHandle> loading_glyphs;
  std::vector<NodeHandle> fly_ins;
  NodeHandle layer;
  std::optional<NodeHandle> loading_label;
  bool loading_complete = false;
  bool came_from_menu = false;
  bool intro_done = false;
  bool sound_on = false;
  std::uint8_t sub_state = 4;
};

struct PlayState {
  // 1 loading, 2 start, 3 ready, 4 flight, 5 pause, 6 result; -1 none.
  std::int32_t kind = 1;
  float distance = 0.0f;
  float launch_angle = 0.0f;
  float launch_power = 0.0f;
};

struct GalleryPageScene {
  std::optional<NodeHandle> banner;
  std::uint8_t back_enabled = 0;
  std::int32_t content_id = -1;
};

struct Tutorial {
  bool came_from_options = false;
  bool running = false;
  std::uint32_t step = 0;
};

struct PlayScene {
  NodeHandle play_root;
  PlayState play_state;
  PlayState saved_play_state{-1};
  std::optional<GalleryPageScene> open_gallery_page;
  std::optional<Tutorial> tutorial;
  std::uint8_t meter_release_armed = 0;
  std::optional<std::string> demonstration;
};

struct OptionScene {
  std::vector<NodeHandle> skin_buttons;
  std::int32_t selected_skin_index = 0;
  std::int32_t skin_count = 0;
  std::uint8_t loading = 1;
};

struct GalleryScene {
  std::int32_t selected_id = -1;
};

using SceneBox = std::variant<std::monostate, std::unique_ptr<TitleScene>, std::unique_ptr<PlayScene>,
                              std::unique_ptr<OptionScene>, std::unique_ptr<GalleryScene>,
                              std::unique_ptr<GalleryPageScene>>;

// ---- Loader and input state ----

struct LoaderState {
  std::uint64_t armature_index = 0;
  std::uint64_t sound_index = 0;
  float progress = 0.0f;
  bool active = false;
  bool armatures_only = false;
};

struct FocusItem {
  // -1 none, 0 a Button of a Menu, 1 a scene item activated, 2 a scene item adjusted.
  std::int32_t kind = -1;
  NodeHandle node;
};

// Up, down, left, right, A, B, START, BACK.
using PadState = std::array<std::uint8_t, 8>;

struct PadSlot {
  std::uint32_t failed = 0;
  std::uint32_t countdown = 0;
};

struct Game;
// NodeCallback and SharedNodeCallback come with the actions.
using PressCallback = std::function<void(Game&, NodeHandle, bool)>;
using ArmatureEventCallback = std::function<void(Game&, NodeHandle, const ArmatureEvent&)>;
using ArmatureEventCallbacks = std::unordered_map<NodeHandle, std::shared_ptr<ArmatureEventCallback>>;
struct ButtonCallbacks {
  std::unordered_map<NodeHandle, std::shared_ptr<NodeCallback>> tap;
  std::unordered_map<NodeHandle, std::shared_ptr<PressCallback>> press;
};

// The logical screen: 320 x 16/9 rounded to single precision, by 320.
inline constexpr float kLogicalWidth = 568.888916015625f;
inline constexpr float kLogicalHeight = 320.0f;
// One game step: the single-precision 1/60.
inline constexpr float kGameStep = 0.016666668f;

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
};

// ---- The Game record ----

struct Game final : WindowEvents {
  AudioSystem audio;
  SceneKind scene_kind = SceneKind::None;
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
  ArmatureEventCallbacks event_callbacks;
  ButtonCallbacks button_callbacks;
  std::array<float, 2> logical_size{kLogicalWidth, kLogicalHeight};
  std::uint64_t rng = 1;
  std::optional<NodeHandle> root;
  std::optional<NodeHandle> modal_menu;
  std::optional<NodeHandle> focus_highlight;
  std::optional<Transition> transition;
  NodeHandle pressed_menu;
  std::uint32_t pointer_state = 2;
  NodeHandle pressed_button;
  FocusItem focus;
  std::uint8_t press_to_scene = 0;
  std::uint8_t paused = 0;
  SpriteBatch sprite_batch;
  std::array<PadSlot, 4> pad_slots{};
  std::optional<ScreenCapture> old_capture;
  std::optional<ScreenCapture> new_capture;
  PadState previous_pads{};
  TextureCache texture_cache;
  double last_update_time = 0.0;
  double step_accumulator = 0.0;
  std::uint8_t borderless = 0;
  std::uint8_t pointer_held = 0;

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

// A reader of package entries for the audio code.
AssetReader asset_reader(const std::shared_ptr<AssetStore>& assets);

// The frame loop.
void update_game(Game& game);
void tick_game(Game& game);
void draw_game(Game& game);

// The next value of the xorshift64 generator.
std::uint64_t next_random(Game& game);

// The scene of the kind, or a fatal error with the text.
TitleScene& title_scene(Game& game);
PlayScene& play_scene(Game& game);
OptionScene& option_scene(Game& game);
GalleryScene& gallery_scene(Game& game);
GalleryPageScene& gallery_page_scene(Game& game);

// Replaces the current scene state.
template <typename T>
T& set_scene(Game& game, SceneKind kind, std::unique_ptr<T> state) {
  T& ref = *state;
  game.scene = std::move(state);
  game.scene_kind = kind;
  return ref;
}

}  // namespace q
