// Pads through SDL's virtual game controllers, headless: the XInput bits,
// the stick thresholds with SDL's downward y, slots, unplugging, presses
// while no window has the focus, and a mapping given in
// SDL_GAMECONTROLLERCONFIG.
#include "platform/gamepad.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace q {
namespace {

using Raw = std::array<std::int32_t, 3>;

struct VirtualPads : ::testing::Test {
  void SetUp() override { start(); }
  void TearDown() override { stop(); }

  void start() {
    configure_game_pads();
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
  }
  void stop() {
    for (SDL_Joystick* j : joysticks) SDL_JoystickClose(j);
    joysticks.clear();
    close_game_pads();
    SDL_Quit();
  }

  // A virtual controller with every SDL button and axis in SDL's order.
  SDL_Joystick* attach(const char* name, Uint16 product) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.vendor_id = 0x1234;
    desc.product_id = product;
    desc.button_mask = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;
    desc.axis_mask = (1u << SDL_CONTROLLER_AXIS_MAX) - 1;
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    EXPECT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* j = SDL_JoystickOpen(index);
    EXPECT_TRUE(j) << SDL_GetError();
    joysticks.push_back(j);
    return j;
  }

  std::vector<SDL_Joystick*> joysticks;
};

TEST_F(VirtualPads, ButtonsAndStickInTheXInputModel) {
  EXPECT_EQ(poll_game_pad(0), std::nullopt);
  SDL_Joystick* pad = attach("Pad one", 1);
  ASSERT_EQ(poll_game_pad(0), (Raw{0, 0, 0}));
  struct Press {
    SDL_GameControllerButton button;
    std::int32_t bit;
  };
  for (const Press p : {Press{SDL_CONTROLLER_BUTTON_DPAD_UP, 0x0001}, Press{SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0x0002},
                        Press{SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0x0004}, Press{SDL_CONTROLLER_BUTTON_DPAD_RIGHT, 0x0008},
                        Press{SDL_CONTROLLER_BUTTON_START, 0x0010}, Press{SDL_CONTROLLER_BUTTON_BACK, 0x0020},
                        Press{SDL_CONTROLLER_BUTTON_A, 0x1000}, Press{SDL_CONTROLLER_BUTTON_B, 0x2000},
                        Press{SDL_CONTROLLER_BUTTON_X, 0}, Press{SDL_CONTROLLER_BUTTON_GUIDE, 0}}) {
    SDL_JoystickSetVirtualButton(pad, p.button, 1);
    EXPECT_EQ(poll_game_pad(0), (Raw{p.bit, 0, 0})) << p.button;
    SDL_JoystickSetVirtualButton(pad, p.button, 0);
  }
  // SDL's y points down: pushed up reads negative there, positive here.
  struct Stick {
    Sint16 x, y;
    Raw raw;
  };
  for (const Stick s : {Stick{15699, -15699, {0, 15699, 15699}}, Stick{-15698, 15698, {0, -15698, -15698}},
                        Stick{-32768, 32767, {0, -32768, -32767}}, Stick{32767, -32768, {0, 32767, 32768}}}) {
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, s.x);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, s.y);
    EXPECT_EQ(poll_game_pad(0), s.raw) << s.x << "," << s.y;
  }
  // The right stick and the triggers are not read.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 0);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX, 30000);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
  EXPECT_EQ(poll_game_pad(0), (Raw{0, 0, 0}));
}

TEST_F(VirtualPads, SlotsKeepTheirControllerAndFreeWhenUnplugged) {
  SDL_Joystick* one = attach("Pad one", 1);
  SDL_Joystick* two = attach("Pad two", 2);
  SDL_JoystickSetVirtualButton(two, SDL_CONTROLLER_BUTTON_A, 1);
  EXPECT_EQ(poll_game_pad(0), (Raw{0, 0, 0}));
  EXPECT_EQ(poll_game_pad(1), (Raw{0x1000, 0, 0}));
  EXPECT_EQ(poll_game_pad(2), std::nullopt);
  EXPECT_EQ(poll_game_pad(4), std::nullopt);
  // Unplugging the first pad empties its slot; the second keeps slot 1.
  SDL_JoystickClose(one);
  joysticks.erase(joysticks.begin());
  ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0) << SDL_GetError();
  SDL_GameControllerUpdate();
  EXPECT_EQ(poll_game_pad(1), (Raw{0x1000, 0, 0}));
  EXPECT_EQ(poll_game_pad(0), std::nullopt);
}

TEST_F(VirtualPads, PressesCountWhileNoWindowHasTheFocus) {
  // SDL drops the presses of pads while it has windows and none has the
  // keyboard focus, unless it is told to keep them: a hidden window of the
  // windowless driver is such a window.
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("pads", 0, 0, 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_TRUE(window) << SDL_GetError();
  ASSERT_EQ(SDL_GetKeyboardFocus(), nullptr);
  SDL_Joystick* pad = attach("Pad one", 1);
  ASSERT_EQ(poll_game_pad(0), (Raw{0, 0, 0}));
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_A, 1);
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_START, 1);
  EXPECT_EQ(poll_game_pad(0), (Raw{0x1000 | 0x0010, 0, 0}));
  SDL_DestroyWindow(window);
}

TEST_F(VirtualPads, MappingFromTheEnvironment) {
  SDL_Joystick* probe = attach("Pad remapped", 3);
  char guid[64];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(probe), guid, sizeof guid);
  stop();
  // Face buttons swapped, START and BACK on other buttons.
  const std::string mapping = std::string(guid) +
                              ",Pad remapped,a:b1,b:b0,back:b6,start:b4,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,"
                              "leftx:a0,lefty:a1,";
  setenv("SDL_GAMECONTROLLERCONFIG", mapping.c_str(), 1);
  start();
  unsetenv("SDL_GAMECONTROLLERCONFIG");
  SDL_Joystick* pad = attach("Pad remapped", 3);
  ASSERT_EQ(poll_game_pad(0), (Raw{0, 0, 0}));
  SDL_JoystickSetVirtualButton(pad, 0, 1);  // SDL's own A position: B by the mapping
  EXPECT_EQ(poll_game_pad(0), (Raw{0x2000, 0, 0}));
  SDL_JoystickSetVirtualButton(pad, 0, 0);
  SDL_JoystickSetVirtualButton(pad, 4, 1);
  EXPECT_EQ(poll_game_pad(0), (Raw{0x0010, 0, 0}));
}

}  // namespace
}  // namespace q
