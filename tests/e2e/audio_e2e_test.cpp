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

// The largest magnitude among the samples of the capture from the sample
// `from` on, and the number of whole samples it holds.
std::pair<float, std::uintmax_t> loudest_sample(const fs::path& path, std::uintmax_t from) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from * sizeof(float)));
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t count = bytes.size() / sizeof(float);
  float loudest = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    float v = 0.0f;
    std::memcpy(&v, bytes.data() + i * sizeof(float), sizeof v);
    if (std::isfinite(v)) loudest = std::max(loudest, std::fabs(v));
  }
  return {loudest, from + count};
}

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
    while (size_of(capture) == 0 && game.running() && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(game.running());
    ASSERT_GT(size_of(capture), 0u) << "the stream was not opened on the disk driver";
    early = size_of(capture);
    // The capture grows on (a loaded machine may hold the stream's thread
    // back for a while).
    const auto grow_give_up = std::chrono::steady_clock::now() + 30s;
    do {
      std::this_thread::sleep_for(250ms);
      late = size_of(capture);
    } while (late <= early && game.running() && std::chrono::steady_clock::now() < grow_give_up);
    // The title music starts about 4.2 s of game time after the start.
    std::uintmax_t read = 0;
    const auto music_give_up = std::chrono::steady_clock::now() + 60s;
    while (loudest < 0.05f && game.running() && std::chrono::steady_clock::now() < music_give_up) {
      std::this_thread::sleep_for(250ms);
      const auto [peak, samples] = loudest_sample(capture, read);
      loudest = std::max(loudest, peak);
      read = samples;
    }
    ASSERT_TRUE(game.running());
    EXPECT_EQ(game.terminate(), 0);
  }
  EXPECT_GT(late, early) << "the stream stopped";
  const std::uintmax_t total = size_of(capture);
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
