// The real binary under Xvfb driven with synthetic X input (XTest): the
// display toggle's keys reach the game and its choice lands in the save file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "kit/game_package.hpp"
#include "kit/portable_folder.hpp"
#include "kit/process.hpp"
#include "kit/xtest_input.hpp"

namespace q {
namespace {

// The save file's text once it holds the wanted text, or what it held last.
std::string wait_for_save_text(const kit::PortableFolder& folder, const std::string& wanted) {
  std::string text;
  for (const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       std::chrono::steady_clock::now() < give_up;) {
    text = kit::read_text_file(folder.save_file());
    if (text.find(wanted) != std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return text;
}

TEST(InputE2E, DisplayToggleKeysOfTheRealBinary) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "needs a display (run under xvfb-run)";
  kit::XTestInput input;
  ASSERT_TRUE(input.ok()) << "no XTest on the display";
  kit::PortableFolder folder(kit::game_package());
  kit::ProcessOptions options;
  options.env = {"TAVISA_SEED=7", "SDL_AUDIODRIVER=dummy"};
  kit::RunningProcess game(folder.exe(), options);
  // The window up and the loading on its way before the keys go in.
  ASSERT_TRUE(input.wait_for_window_rect(game.pid(), std::chrono::seconds(120))) << "the game window did not appear";
  std::this_thread::sleep_for(std::chrono::seconds(1));
  ASSERT_TRUE(game.running());
  // Other tests' windows may share the display: this one is raised and given the keys.
  ASSERT_TRUE(input.focus_window_of(game.pid()));
  input.click(640, 360);
  input.tap_key("F11");
  const std::string borderless = wait_for_save_text(folder, "\"displaysetting\": \"borderless\"");
  EXPECT_NE(borderless.find("\"displaysetting\": \"borderless\""), std::string::npos) << borderless;
  ASSERT_TRUE(input.focus_window_of(game.pid()));
  input.tap_key("Return", "Alt_L");
  const std::string window = wait_for_save_text(folder, "\"displaysetting\": \"window\"");
  EXPECT_NE(window.find("\"displaysetting\": \"window\""), std::string::npos) << window;
  ASSERT_TRUE(game.running());
  EXPECT_EQ(game.terminate(), 0);
}

}  // namespace
}  // namespace q
