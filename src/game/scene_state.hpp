#pragma once
// The boxed states of the scenes, filled by the menu and play code, and which
// scene a box holds.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "data/save_store.hpp"
#include "game/option_state.hpp"
#include "game/scene_request.hpp"
#include "node/node_handle.hpp"

namespace q {

// The title's sub-state: what enter_title_phase last set up.
enum class TitlePhase : std::uint8_t {
  // The "NOW}LOADING" label.
  Loading = 0,
  // The loading glyphs fly out.
  LoadingDone = 1,
  MainMenu = 2,
  // The title text alone.
  TitleText = 3,
  // Entered, before the first phase.
  None = 4,
};

struct TitleScene {
  std::vector<NodeHandle> loading_glyphs;
  std::vector<NodeHandle> fly_ins;
  // The layer tagged 4660; null until the entry sets it.
  NodeHandle layer;
  std::optional<NodeHandle> loading_label;
  bool loading_complete = false;
  bool came_from_menu = false;
  bool intro_done = false;
  bool sound_on = false;
  TitlePhase sub_state = TitlePhase::None;
};

enum class PlayStateKind : std::int32_t {
  // No state saved (PlayScene::saved_play_state).
  None = -1,
  Loading = 1,
  Start = 2,
  Ready = 3,
  Flight = 4,
  Pause = 5,
  Result = 6,
};

struct PlayState {
  PlayStateKind kind = PlayStateKind::Loading;
  float distance = 0.0f;
  float launch_angle = 0.0f;
  float launch_power = 0.0f;
};

struct GalleryPageScene {
  std::optional<NodeHandle> banner;
  bool back_enabled = false;
  std::int32_t content_id = -1;
};

struct Tutorial {
  bool came_from_options = false;
  bool running = false;
  std::uint32_t step = 0;
};

struct PlayScene {
  // Null until the run's entry sets it.
  NodeHandle play_root;
  PlayState play_state;
  PlayState saved_play_state{PlayStateKind::None};
  std::optional<GalleryPageScene> open_gallery_page;
  std::optional<Tutorial> tutorial;
  bool meter_release_armed = false;
  std::optional<std::string> demonstration;
};

struct GalleryScene {
  std::int32_t selected_id = -1;
};

using SceneBox =
    std::variant<std::monostate, std::unique_ptr<TitleScene>, std::unique_ptr<PlayScene>, std::unique_ptr<OptionScene>,
                 std::unique_ptr<GalleryScene>, std::unique_ptr<GalleryPageScene>>;

// The scene whose state the box holds (Run for a PlayScene); none when empty.
std::optional<Scene> scene_kind(const SceneBox& scene);

}  // namespace q
