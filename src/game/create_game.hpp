#pragma once
// Builds the Game once the window and its drawing context exist.
#include <memory>

#include "data/save_store.hpp"
#include "game/game.hpp"
#include "platform/window.hpp"

namespace q {

struct AssetStore;
class RenderBackend;

// The seed of "TAVISA_SEED" when it holds a decimal unsigned 64-bit number
// (one leading "+" allowed).
std::optional<std::uint64_t> parse_seed(std::string_view text);

// The string and gallery file names of a UI language.
std::string_view string_table_file(std::string_view language);
std::string_view gallery_table_file(std::string_view language);

struct GameSetup {
  SaveStore save_store;
  std::shared_ptr<AssetStore> assets;
  std::unique_ptr<RenderBackend> backend;
  GameHost host;
  // "en", "ja" or "zh-tw".
  std::string language = "en";
  // Text of "TAVISA_SEED", when set.
  std::optional<std::string> seed_text;
  bool open_audio = true;
};

// The construction steps in order; the title is entered at the end.
std::unique_ptr<Game> build_game(GameSetup setup);

// The window shell's factory: the real clock, window, pads, audio and GL.
std::unique_ptr<WindowEvents> create_game(WindowShell& shell, SaveStore save_store, std::shared_ptr<AssetStore> assets);

}  // namespace q
