#pragma once
// The box of the current scene's state and which scene a box holds. Each
// scene's record lives in its folder (title/, options/, gallery/, play/).
#include <memory>
#include <optional>
#include <variant>

#include "game/gallery/state.hpp"
#include "game/options/state.hpp"
#include "game/play/state.hpp"
#include "game/scene_request.hpp"
#include "game/title/state.hpp"

namespace q {

using SceneBox =
    std::variant<std::monostate, std::unique_ptr<TitleScene>, std::unique_ptr<play::PlayScene>,
                 std::unique_ptr<OptionScene>, std::unique_ptr<GalleryScene>, std::unique_ptr<GalleryPageScene>>;

// The scene whose state the box holds (Run for a PlayScene); none when empty.
std::optional<Scene> scene_kind(const SceneBox& scene);

}  // namespace q
