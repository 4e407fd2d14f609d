#include "game/create_game.hpp"

#include <epoxy/gl.h>

#include "assets/asset_store.hpp"

namespace q {

namespace {

// The least game: it owns what start-up hands over and clears each frame to
// opaque black.
class StartupGame final : public WindowEvents {
 public:
  StartupGame(WindowShell& shell, SaveStore store, std::shared_ptr<AssetStore> assets)
      : shell_(shell), store_(std::move(store)), assets_(std::move(assets)) {}

  void draw() override {
    const auto [w, h] = shell_.drawable_size();
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glViewport(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  }

 private:
  WindowShell& shell_;
  SaveStore store_;
  std::shared_ptr<AssetStore> assets_;
};

}  // namespace

std::unique_ptr<WindowEvents> create_game(WindowShell& shell, SaveStore save_store, std::shared_ptr<AssetStore> assets) {
  return std::make_unique<StartupGame>(shell, std::move(save_store), std::move(assets));
}

}  // namespace q
