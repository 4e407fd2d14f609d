#include "game/scene_state.hpp"

namespace q {

std::optional<Scene> scene_kind(const SceneBox& scene) {
  if (std::holds_alternative<std::unique_ptr<TitleScene>>(scene)) return Scene::Title;
  if (std::holds_alternative<std::unique_ptr<play::PlayScene>>(scene)) return Scene::Run;
  if (std::holds_alternative<std::unique_ptr<OptionScene>>(scene)) return Scene::Options;
  if (std::holds_alternative<std::unique_ptr<GalleryScene>>(scene)) return Scene::Gallery;
  if (std::holds_alternative<std::unique_ptr<GalleryPageScene>>(scene)) return Scene::GalleryPage;
  return std::nullopt;
}

}  // namespace q
