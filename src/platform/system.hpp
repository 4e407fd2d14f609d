#pragma once
// Clock, message box, UI language and the allocator's setting.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace q {

// Wall time in seconds since 1970, as precise as the system gives it.
double precise_wall_time();
// Monotonic seconds from an arbitrary origin; differences never go backwards.
double monotonic_time();
// Wall time in nanoseconds since 1970; 0 before 1970.
std::uint64_t wall_time_nanoseconds();

// Shows a modal error box without an owner; when none can be shown, the
// caption and the text go to standard error instead.
void show_error_message(std::string_view caption, std::string_view text);

// Replaces how the error message is shown (tests); an empty function restores it.
void set_error_message_sink(std::function<void(std::string_view, std::string_view)> sink);

// Makes every large heap block (a decoded picture or sound) a mapping of its
// own, given back to the system when freed: without it the allocator moves
// its threshold up after the first such block is freed and serves the next
// ones from the heap, which keeps their pages after a peak. Called once at
// start, before any thread is started.
void give_large_blocks_back();

// "zh-tw", "ja" or "en" from LC_ALL, LC_MESSAGES and LANG (first non-empty).
std::string ui_language();

}  // namespace q
