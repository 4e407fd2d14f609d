#pragma once
// Finds a program's top-level window on the X display of DISPLAY and asks it
// to close the way a window manager does.
#include <chrono>
#include <optional>

namespace q::kit {

// The first window below the root whose _NET_WM_PID is `pid`, waiting up to
// `timeout` for it to appear; none when the display cannot be opened or no
// such window appears in time.
std::optional<unsigned long> wait_for_window_of(int pid, std::chrono::milliseconds timeout);

// Sends the window a WM_PROTOCOLS client message of WM_DELETE_WINDOW (the
// close button of a window manager); false when the display cannot be opened.
bool request_window_close(unsigned long window);

}  // namespace q::kit
