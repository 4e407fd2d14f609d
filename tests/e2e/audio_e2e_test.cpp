// The real binary on the placeholder package with its sound captured by SDL's
// disk driver under Xvfb.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "kit/audio_capture.hpp"
#include "kit/game_package.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/temp_folder.hpp"

namespace q {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The output stream opens at start and runs at the device's pace: the capture
// grows while the game runs, in whole 32-bit float samples. Once the title's
// intro is over its music plays (a tone at music volume 0.5), so the capture
// is no longer silent.
TEST(AudioE2E, TheBinaryStreamsItsMixThroughTheDiskDriver) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  kit::PortableFolder folder(kit::game_package());
  kit::TempFolder capture_dir;
  const fs::path capture = capture_dir.path() / "capture.raw";
  kit::ProcessOptions options;
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + capture.string()};
  std::uintmax_t early = 0;
  std::uintmax_t late = 0;
  float loudest = 0.0f;
  {
    kit::RunningProcess game(folder.exe(), options);
    // The stream opens early in the start, which a loaded machine may slow.
    const auto give_up = std::chrono::steady_clock::now() + 60s;
    while (kit::capture_size(capture) == 0 && game.running() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(game.running());
    ASSERT_GT(kit::capture_size(capture), 0u) << "the stream was not opened on the disk driver";
    early = kit::capture_size(capture);
    // The capture grows on (a loaded machine may hold the stream's thread
    // back for a while).
    const auto grow_give_up = std::chrono::steady_clock::now() + 30s;
    do {
      std::this_thread::sleep_for(250ms);
      late = kit::capture_size(capture);
    } while (late <= early && game.running() && std::chrono::steady_clock::now() < grow_give_up);
    // The title music starts about 4.2 s of game time after the start.
    loudest = kit::wait_for_loud_capture(capture, 0.05f, 0, 60s, [&] { return game.running(); });
    ASSERT_TRUE(game.running());
    EXPECT_EQ(game.terminate(), 0);
  }
  EXPECT_GT(late, early) << "the stream stopped";
  const std::uintmax_t total = kit::capture_size(capture);
  EXPECT_EQ(total % sizeof(float), 0u);
  // At least a quarter of a second of 48,000 Hz stereo over the second
  // watched, however loaded the machine is.
  EXPECT_GE(total - early, 48000u / 4 * 2 * sizeof(float));
  // The tone of 0.4 at music volume 0.5, whatever the channel mapping: well
  // above silence, within the output range.
  EXPECT_GE(loudest, 0.05f) << "the title music is not heard";
  EXPECT_LE(loudest, 1.0f);
}

}  // namespace
}  // namespace q
