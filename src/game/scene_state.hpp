#pragma once
// The box of the current scene's state and which scene a box holds. Each
// scene's record lives in its folder (title/, options/, gallery/, play/), and
// the shell holds the records without seeing inside them: it reaches them
// through the scenes' entry headers.
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include "game/scene_request.hpp"

namespace q {

namespace play {
struct PlayScene;
}
struct TitleScene;
struct OptionScene;
struct GalleryScene;
struct GalleryPageScene;

// Each record is destroyed in its own scene's folder, where it is complete.
struct SceneDeleter {
  void operator()(TitleScene* scene) const;
  void operator()(play::PlayScene* scene) const;
  void operator()(OptionScene* scene) const;
  void operator()(GalleryScene* scene) const;
  void operator()(GalleryPageScene* scene) const;
};
template <typename T>
using SceneOwner = std::unique_ptr<T, SceneDeleter>;
// A new record, owned; where T is complete.
template <typename T, typename... Args>
SceneOwner<T> make_scene_record(Args&&... args) {
  return SceneOwner<T>(new T(std::forward<Args>(args)...));
}

using SceneRecord = std::variant<std::monostate, SceneOwner<TitleScene>, SceneOwner<play::PlayScene>,
                                 SceneOwner<OptionScene>, SceneOwner<GalleryScene>, SceneOwner<GalleryPageScene>>;

struct SceneBox {
  // The current scene's record; empty during the interlude.
  SceneRecord record;
  // A gallery page shown over a run (an animation's page); none otherwise.
  SceneOwner<GalleryPageScene> page_over_run;
};

// The scene whose state the box holds (Run for a PlayScene); none when empty.
std::optional<Scene> scene_kind(const SceneBox& scene);

}  // namespace q
