// The display modes on a real SDL window of the headless dummy video driver.
#include "platform/display_mode.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace q {
namespace {

struct DummyWindow : ::testing::Test {
  SDL_Window* window = nullptr;
  void SetUp() override {
    // SDL_Init reads this variable when it picks a video driver, so it has to be set first.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window = SDL_CreateWindow("display", 10, 10, 640, 480, SDL_WINDOW_RESIZABLE);
    ASSERT_TRUE(window) << SDL_GetError();
    // The windowed size is kept outside the fixture and would otherwise carry over from one test
    // to the next.
    forget_windowed_size();
  }
  void TearDown() override {
    // The display module lets go of the window before it is destroyed, so it is not left with a
    // dangling pointer.
    set_display_window(nullptr);
    forget_windowed_size();
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  std::array<int, 2> size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return {w, h};
  }
};

TEST_F(DummyWindow, NothingWithoutAWindowAndTheDefaultSize) {
  EXPECT_EQ(windowed_size(), (std::array<int, 2>{1280, 720}));
  apply_display_mode(true);
  // No window was handed over, so the fixture's own window must stay as it is.
  EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
  EXPECT_EQ(windowed_size(), (std::array<int, 2>{1280, 720}));
}

TEST_F(DummyWindow, BorderlessAndBackToTheSizeAtStartCentred) {
  set_display_window(window);
  offer_current_windowed_size();   // 640 x 480 at start
  offer_windowed_size(1000, 700);  // later offers do not count
  EXPECT_EQ(windowed_size(), (std::array<int, 2>{640, 480}));
  SDL_Rect usable{};
  ASSERT_EQ(SDL_GetDisplayUsableBounds(0, &usable), 0);
  SDL_SetWindowSize(window, 900, 500);  // resized by the user
  // The second round starts from the size and position the first one restored, so a drift between
  // switches would show.
  for (int round = 0; round < 2; ++round) {
    apply_display_mode(true);
    // This constant holds more than one bit, so the masked value is compared with the whole
    // constant.
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
    apply_display_mode(false);
    EXPECT_EQ(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    EXPECT_EQ(size(), (std::array<int, 2>{640, 480})) << round;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    // With a usable area of 1024 x 768 at 0,0 this gives x = 192 and y = 144.
    EXPECT_EQ(x, usable.x + (usable.w - 640) / 2);
    EXPECT_EQ(y, usable.y + (usable.h - 480) / 2);
  }
}

}  // namespace
}  // namespace q
