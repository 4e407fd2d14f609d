#pragma once
// A whole placeholder package: every kind of asset the game reads, with
// plain pictures and short tones, so the game runs end to end without the
// real package.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kit/zip_writer.hpp"

namespace q::kit {

// The frame of every menu button in the synthetic package ("menu_f.png").
inline constexpr std::array<std::uint8_t, 3> kMenuButtonFrame{30, 160, 90};

// The nine armatures of the package in the loader's order, each in a file of
// its name and ".ExportJson". The kit names them itself, so that a name the
// game gets wrong is one the package lacks.
const std::vector<std::string>& game_armature_names();
// The 55 sounds the loader preloads, in its order, as the package names them.
const std::vector<std::string>& preloaded_sound_names();

// Writes the nine armature files: each character has a body bone (named
// "tavisa" for the heroine) and a "head", each with two displays of frames
// of its own, and the movements "normal" (first; once, blended, eased),
// "special" (with the frame event "special_unpause"), "idle" (a loop with a
// delayed bone), "still" (one frame long) and "pose" (no clock). The heroine
// adds "start_crash" (frame event "eventCrash"), "aerial_crash_u" and
// "aerial_crash_d"; youko_block "block" (frame event "special_check_cff")
// and "cancel"; misato a "taichi" bone and "cffb"; sakuraba the bones
// "angle_up", "angle_down", "curry1a", "curry2" and "curry1b"; kiri and miki
// a "taichi" bone and "combo" (frame event "special_unpause" at frame 50);
// touko a "taichi" bone. Returns the frame names in sheet order.
std::vector<std::string> add_game_armatures(ZipWriter& writer);

// The solid colour of the armature frame of that index in a skin's sheet
// ("merge", "merge_summer" or "merge_firework"); every frame of every sheet
// has its own.
std::array<std::uint8_t, 4> armature_frame_colour(std::string_view sheet_base, std::size_t frame_index);

// The gallery's placeholder contents, the same in the three gallery files:
// id 0 a picture "gi/pic00.png" (thumbnail frame "gthumb_pic00.png"), 1 a
// content of type 1, 2 an animation (hint "Kiri"), 3 music (hint
// "gallery_song", title "SONG" in its thumb), 4 voices ("gi/voice04.png",
// thumb "miki_voice,miki_last"), 5 a picture "gi/pic05.png" that also has an
// "hd/" variant, 6 a picture earned by nobody's save in the tests, and 7 a
// picture whose code is one byte long; 26 is the voice page of 4 again (no
// icon); 11 and 30 to 34 are the animations of the other characters
// (kDemonstrationContents, no icon). Content n below 8 has the icon frame
// "gicon0n.png"; content n has the code "ACHn" (7: "x"). The sheet "gthumb.plist" holds
// the grid's frames, the icons and the thumbnails, each of its own colour;
// the gallery's pictures, the banner, the arrows and the save icon are
// solid pictures of colours of their own; the music and voice lines are
// tones.
void add_gallery_assets(ZipWriter& writer);
// The colour of a frame of "gthumb.plist" or of one of the gallery's
// pictures (named as the package names them, "hd/" included); transparent
// black for any other name.
std::array<std::uint8_t, 4> gallery_asset_colour(std::string_view name);
// The codes of the placeholder contents 0 to 5 as an "achievement_cache"
// text, every content earned but 6, 7 and the animations 11 and 30 to 34.
std::string earned_gallery_cache();
// The title's pictures by skin ("way_to_school", "last_summer",
// "firework_show") and the solid colour of each: the heroine pictures, then
// the top backgrounds (JPEG, so within a few steps of the colour).
const std::vector<std::pair<std::string, std::array<std::uint8_t, 3>>>& title_heroine_colours();
const std::vector<std::pair<std::string, std::array<std::uint8_t, 3>>>& title_background_colours();

// The cast's effects and voices, every one in the package as a short tone
// of a pitch of its own (the heroine's "voiceogg/tavisa01.ogg" to
// "voiceogg/tavisa05.ogg" among them).
const std::vector<std::string>& cast_sound_names();
void add_cast_sounds(ZipWriter& writer);

// The solid colour of the interlude's "seeyou.png" (and "hshine.png") in the
// game's sheet.
inline constexpr std::array<std::uint8_t, 3> kSeeYouColour{240, 200, 40};

// Adds the placeholder assets to the writer.
void add_game_assets(ZipWriter& writer);

// A finished package of the placeholder assets.
Bytes game_package();

}  // namespace q::kit
