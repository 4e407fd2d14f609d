/*
 * Turns the alternative held by the box's variant into a Scene value; an empty box gives none, and
 * page_over_run is not consulted, so a run under a page still counts as Run.
 */
#include "game/scene_state.hpp"

namespace q {

std::optional<Scene> scene_kind(const SceneBox& scene) {
  const SceneRecord& record = scene.record;
  if (std::holds_alternative<SceneOwner<TitleScene>>(record)) return Scene::Title;
  if (std::holds_alternative<SceneOwner<play::PlayScene>>(record)) return Scene::Run;
  if (std::holds_alternative<SceneOwner<OptionScene>>(record)) return Scene::Options;
  if (std::holds_alternative<SceneOwner<GalleryScene>>(record)) return Scene::Gallery;
  if (std::holds_alternative<SceneOwner<GalleryPageScene>>(record)) return Scene::GalleryPage;
  return std::nullopt;
}

}  // namespace q
