#pragma once
// Builds the Game once the window and its drawing context exist.
#include <memory>

#include "data/save_store.hpp"
#include "platform/window.hpp"

namespace q {

struct AssetStore;

std::unique_ptr<WindowEvents> create_game(WindowShell& shell, SaveStore save_store,
                                          std::shared_ptr<AssetStore> assets);

}  // namespace q
