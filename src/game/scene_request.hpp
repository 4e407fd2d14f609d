#pragma once
// Scene requests: which scene to go to, and the transition that shows the
// change.
#include <cstdint>

namespace q {

// The scenes a request can go to. A held scene state is named by the scene it
// shows (scene_kind), a run of either kind by Run.
enum class Scene : std::uint8_t {
  Title = 0,
  Run = 1,
  RunWithTutorial = 2,
  Options = 3,
  Gallery = 4,
  GalleryPage = 5,
  // The "seeyou.png" picture shown before a new run; it holds no scene state.
  Interlude = 6,
};

// How the title is entered: the variant of a Title target.
enum class TitleEntry : std::int32_t { StartUp = 0, BackToMenu = 1, AfterRun = 2 };

struct SceneTarget {
  Scene scene = Scene::Title;
  // RunWithTutorial: the tutorial was started from the options.
  bool flag = false;
  // Title: the TitleEntry; GalleryPage: the content id.
  std::int32_t variant = 0;
};

inline constexpr SceneTarget title_target(TitleEntry entry) {
  return SceneTarget{Scene::Title, false, static_cast<std::int32_t>(entry)};
}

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

}  // namespace q
