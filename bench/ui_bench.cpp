// The pointer dispatch over a crowded scene: 50 Menus of 10 Buttons each,
// and one touch that presses a Button of the last Menu (every Menu before it
// is scanned), slides to its neighbour and is released there (a tap).
#include <benchmark/benchmark.h>

#include <memory>

#include "assets/asset_store.hpp"
#include "game/buttons.hpp"
#include "game/create_game.hpp"
#include "game/game.hpp"
#include "game/pointer_dispatch.hpp"
#include "kit/zip_writer.hpp"
#include "render/recording_backend.hpp"

namespace {

std::unique_ptr<q::Game> crowded_game(int& taps) {
  auto archive = q::build_zip_index(q::kit::ZipWriter{}.finish());
  q::GameSetup setup;
  setup.assets = std::make_shared<q::AssetStore>(std::move(*archive.archive));
  setup.backend = std::make_unique<q::RecordingBackend>();
  setup.open_audio = false;
  setup.seed_text = "1";
  auto game = q::build_game(std::move(setup));
  for (int m = 0; m < 50; ++m) {
    const q::NodeHandle menu = q::make_menu(*game);
    q::add_child(game->nodes, *game->root, menu, -1, m);
    game->nodes.resolve(menu)->position = {0.0f, 0.0f};
    for (int b = 0; b < 10; ++b) {
      const q::NodeHandle content = q::insert_node(game->nodes, q::Node{});
      const q::NodeHandle button =
          q::make_button(*game, content, 10.0f, 10.0f, b, [&taps](q::Game&, q::NodeHandle) { ++taps; });
      // Menu m's Buttons sit in row m; only the last Menu's row is pressed.
      game->nodes.resolve(button)->position = {20.0f + 12.0f * static_cast<float>(b), 5.0f + 6.0f * m};
      q::add_child(game->nodes, menu, button, -1, 0);
    }
  }
  return game;
}

void BM_PressMoveRelease(benchmark::State& state) {
  int taps = 0;
  auto game = crowded_game(taps);
  const float y = 5.0f + 6.0f * 49;
  for (auto _ : state) {
    q::on_pointer_press(*game, 20.0f, y);
    q::on_pointer_move(*game, 32.0f, y);
    q::on_pointer_release(*game, 32.0f, y);
  }
  if (taps != static_cast<int>(state.iterations())) state.SkipWithError("the touch did not tap");
}
BENCHMARK(BM_PressMoveRelease);

}  // namespace

BENCHMARK_MAIN();
