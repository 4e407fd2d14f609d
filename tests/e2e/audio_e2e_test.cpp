// The real binary on the placeholder package with its sound captured by SDL's
// disk driver under Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "kit/game_package.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/temp_folder.hpp"

namespace q {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::uintmax_t size_of(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

// The output stream opens at start and runs at the device's pace: the capture
// grows while the game runs, in whole 32-bit float samples. Nothing plays a
// sound at start yet, so what the samples hold is not checked.
TEST(AudioE2E, TheBinaryStreamsItsMixThroughTheDiskDriver) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  kit::PortableFolder folder(kit::game_package());
  kit::TempFolder capture_dir;
  const fs::path capture = capture_dir.path() / "capture.raw";
  kit::ProcessOptions options;
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture.string()};
  std::uintmax_t early = 0;
  std::uintmax_t late = 0;
  {
    kit::RunningProcess game(folder.exe(), options);
    // The stream opens early in the start, which a loaded machine may slow.
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (size_of(capture) == 0 && game.running() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(game.running());
    ASSERT_GT(size_of(capture), 0u) << "the stream was not opened on the disk driver";
    early = size_of(capture);
    std::this_thread::sleep_for(1s);
    late = size_of(capture);
    EXPECT_EQ(game.terminate(), 0);
  }
  EXPECT_GT(late, early) << "the stream stopped";
  const std::uintmax_t total = size_of(capture);
  EXPECT_EQ(total % sizeof(float), 0u);
  // At least a quarter of a second of 48,000 Hz stereo over the second
  // watched, however loaded the machine is.
  EXPECT_GE(total - early, 48000u / 4 * 2 * sizeof(float));
}

}  // namespace
}  // namespace q
