/*
 * Builds an in-memory zip of placeholder assets from solid colours and short sine tones, so that a
 * test can tell from a pixel or a pitch which asset it has met. game_package() hands a fresh
 * ZipWriter to add_game_assets(), whose helpers each append their own entries to it. The armature
 * files go in before their sprite sheets, because writing them collects the frame names whose
 * order fixes each cell's place and colour. The colour functions open to tests are the ones the
 * builders paint with, so expected and painted colours stay in step. Reordering a name list
 * therefore shifts the colours, cells or pitches derived from it.
 */
#include "kit/game_package.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/armature_writer.hpp"
#include "kit/coloured_sheet.hpp"
#include "kit/demonstration_page.hpp"
#include "kit/fnt_writer.hpp"
#include "kit/image_writer.hpp"
#include "kit/ogg_writer.hpp"
#include "kit/option_assets.hpp"
#include "kit/package_cache.hpp"
#include "kit/plist_writer.hpp"
#include "kit/run_package.hpp"
#include "kit/text_package.hpp"
#include "kit/tutorial_assets.hpp"
#include "kit/xml_writer.hpp"

namespace q::kit {

namespace {

// The armatures' frames lie in a grid of square cells, each cell one
// distinct solid colour: red and blue count the frame, green names the sheet.
constexpr std::uint32_t kCell = 32;
// Sixteen cells of 32 pixels make each armature sheet 512 pixels wide, whatever the number of
// frames; more frames only add rows.
constexpr std::uint32_t kColumns = 16;

// Index 0 gives red 20 and blue 230, index 54 gives 128 and 122. The casts keep eight bits, so red
// and blue come round again after 128 frames: index 128 would look like index 0. The nine
// armatures and "body.png" make 55 frames, well inside that.
std::array<std::uint8_t, 4> cell_colour(std::size_t index, std::uint8_t sheet_green) {
  return {static_cast<std::uint8_t>(20 + 2 * index), sheet_green, static_cast<std::uint8_t>(230 - 2 * index), 255};
}

// Lays the frames out row by row in list order and writes the picture with a plist that gives each
// cell's rectangle. Sheets made from the same list share one layout, so a frame name leads to the
// same cell in each of them and green alone tells the sheets apart.
void add_armature_sheet(ZipWriter& w, const std::string& base, const std::vector<std::string>& frames,
                        std::uint8_t sheet_green) {
  // Rounds up: 55 frames give (55 + 15) / 16 = 4 rows, a picture 128 pixels high. An empty list
  // gives 0 rows, which the height below raises to one so that the picture is never without
  // pixels.
  const auto rows = static_cast<std::uint32_t>((frames.size() + kColumns - 1) / kColumns);
  const std::uint32_t width = kColumns * kCell;
  const std::uint32_t height = std::max<std::uint32_t>(rows, 1) * kCell;
  // Zeroed bytes leave the cells after the last frame transparent.
  Bytes rgba(std::size_t{width} * height * 4, 0);
  std::vector<PlistFrameSpec> specs;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto cx = static_cast<std::uint32_t>(i % kColumns) * kCell;
    const auto cy = static_cast<std::uint32_t>(i / kColumns) * kCell;
    const auto colour = cell_colour(i, sheet_green);
    for (std::uint32_t y = cy; y < cy + kCell; ++y) {
      for (std::uint32_t x = cx; x < cx + kCell; ++x) {
        // Four bytes a pixel, rows from the top: frame 17 has cx = 32 and cy = 32, so its first
        // byte lies at (32 * 512 + 32) * 4 = 65664.
        std::copy(colour.begin(), colour.end(), rgba.begin() + (std::size_t{y} * width + x) * 4);
      }
    }
    PlistFrameSpec f;
    f.name = frames[i];
    f.x = static_cast<float>(cx);
    f.y = static_cast<float>(cy);
    // The source size equals the cell, so the frame describes an untrimmed picture.
    f.width = f.height = f.source_width = f.source_height = static_cast<float>(kCell);
    specs.push_back(f);
  }
  w.add_asset(base + ".plist", sprite_sheet_plist(specs, base + ".png"));
  w.add_asset(base + ".png", png_rgba(width, height, rgba), 0);
}

ArmatureTransformSpec at(double x, double y) {
  ArmatureTransformSpec t;
  t.x = x;
  t.y = y;
  return t;
}

ArmatureFrameSpec key_frame(int frame_index, double x, double y, int display = 0, int easing = 0) {
  ArmatureFrameSpec f;
  f.frame_index = frame_index;
  f.transform = at(x, y);
  f.display_index = display;
  f.tween_easing = easing;
  return f;
}

ArmatureMovementSpec movement(const char* name, int duration, int blend, bool looping,
                              std::vector<ArmatureMovementBoneSpec> bones) {
  ArmatureMovementSpec m;
  m.name = name;
  m.duration = duration;
  m.blend_duration = blend;
  m.looping = looping;
  m.bones = std::move(bones);
  return m;
}

// The body bone's key frames over `duration` frames: out and back, the
// display changing halfway, eased in, with optional events.
ArmatureMovementBoneSpec swing(const std::string& bone, int duration, const char* event = nullptr,
                               int event_frame = 0) {
  ArmatureMovementBoneSpec track;
  track.name = bone;
  // For 20 frames the keys fall at 0, 10 and 19, the last one being the movement's final frame. A
  // duration under 3 would put two of the keys on the same frame or out of order.
  const int half = duration / 2;
  track.frames = {key_frame(0, 0, 0, 0, 4), key_frame(half, 8, 4, 1), key_frame(duration - 1, 0, 0, 0)};
  if (event) {
    ArmatureFrameSpec e = key_frame(event_frame, 4, 2, 1);
    e.event = event;
    // The insertion keeps the keys in frame order: event 8 of 24 frames goes before the half,
    // giving 0, 8, 12, 23, and event 30 of 40 goes after it, giving 0, 20, 30, 39. The event must
    // lie strictly between the first and last key and off the half, or two keys share a frame. An
    // early event also brings display 1 forward to its own frame.
    track.frames.insert(event_frame < half ? track.frames.begin() + 1 : track.frames.begin() + 2, e);
  }
  return track;
}

// A single key at frame 0 gives the bone no second pose to move towards, so it holds its place for
// the whole movement.
ArmatureMovementBoneSpec still(const std::string& bone, double x, double y, int display = 0) {
  ArmatureMovementBoneSpec track;
  track.name = bone;
  track.frames = {key_frame(0, x, y, display)};
  return track;
}

// One character: its bones (the first is the body) each with two displays
// of its own frames, and the movements every character has ("normal" first)
// plus `extra`.
ArmatureSpec character(const std::string& name, const std::vector<std::string>& bone_names,
                       std::vector<ArmatureMovementSpec> extra, std::vector<std::string>& frames) {
  // Appends to `frames`, which the caller shares between all characters, so the order of calls and
  // of bones decides which sheet cell each picture gets.
  ArmatureSpec spec;
  spec.name = name;
  int z = 0;
  for (const std::string& bone_name : bone_names) {
    ArmatureBoneSpec bone;
    bone.name = bone_name;
    // Bones stand 20 apart by their place in the list, the third at y = 40. This line must read z
    // before the next one raises it.
    bone.transform = at(0, 20.0 * z);
    bone.z = z++;
    for (int k = 0; k < 2; ++k) {
      const std::string frame = name + "_" + bone_name + "_" + std::to_string(k) + ".png";
      frames.push_back(frame);
      bone.displays.push_back(ArmatureDisplaySpec{frame, {}});
    }
    spec.bones.push_back(bone);
  }
  const std::string& body = bone_names.front();
  std::vector<ArmatureMovementBoneSpec> others;
  // Starts at 1 because the body has a track of its own in each movement; a second track for it
  // would name the same bone twice.
  for (std::size_t i = 1; i < bone_names.size(); ++i) others.push_back(still(bone_names[i], 2, 0));
  const auto with_others = [&others](std::vector<ArmatureMovementBoneSpec> tracks) {
    // The other bones go after the tracks passed in, so the body's track stays first, which the
    // bones[0] below relies on.
    tracks.insert(tracks.end(), others.begin(), others.end());
    return tracks;
  };
  // The same swing as elsewhere but with a delay of 0.5, so that the looping "idle" differs from
  // the other movements in its timing as well.
  ArmatureMovementBoneSpec delayed = swing(body, 30);
  delayed.delay = 0.5;
  spec.movements = {
      movement("normal", 20, 2, false, with_others({swing(body, 20)})),
      movement("special", 40, 4, false, with_others({swing(body, 40, "special_unpause", 30)})),
      movement("idle", 30, 5, true, with_others({delayed})),
      // One frame long, and no clock at all.
      movement("still", 1, 0, false, with_others({still(body, 1, 1)})),
      movement("pose", 0, 0, false, with_others({still(body, 3, 3, 1)})),
  };
  // Index 3 is "still" and its bones[0] is the body, so this gives the body two keys on frame 0,
  // with no frames between them to divide by. A movement put in ahead of "still" would send the
  // extra key to the wrong one.
  spec.movements[3].bones[0].frames.push_back(key_frame(0, 1, 1));
  // Extra movements arrive with the body's track alone and are completed here, after the common
  // ones, so "normal" keeps its first place.
  for (ArmatureMovementSpec& m : extra) {
    m.bones = with_others(std::move(m.bones));
    spec.movements.push_back(std::move(m));
  }
  return spec;
}

// The pictures and the font of the menu buttons and panels: a green button
// frame, a grey embossed frame, a white panel, and upper-case letters and
// digits of 20 x 24 pixels on a white page.
void add_interface_assets(ZipWriter& w) {
  w.add_asset("menu_f.png", png_solid(240, 76, {kMenuButtonFrame[0], kMenuButtonFrame[1], kMenuButtonFrame[2], 255}),
              0);
  w.add_asset("thinembossframe.png", png_solid(62, 62, {200, 200, 200, 255}), 0);
  w.add_asset("roundsquare.png", png_solid(60, 60), 0);
  FntSpec font;
  font.line_height = 32.0f;
  font.base = 26.0f;
  font.page_file = "arialblack32_0.png";
  // The position in this string is the glyph's cell, 16 to a row: 'Q' is number 16 and starts the
  // second row at x = 0, y = 24. The 41 characters fill three rows, which is the 320 x 72 page
  // below; more than 48 would run off it.
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 :%\".";
  for (std::size_t i = 0; i < letters.size(); ++i) {
    const float x = static_cast<float>(i % 16) * 20.0f;
    const float y = static_cast<float>(i / 16) * 24.0f;
    font.glyphs.push_back({static_cast<std::uint32_t>(letters[i]), x, y, 20.0f, 24.0f, 0.0f, 4.0f, 22.0f});
  }
  w.add_asset("arialblack32.fnt", bitmap_font_fnt(font));
  w.add_asset("arialblack32_0.png", png_solid(320, 72), 0);
}

// The title's pictures, music and title calls (its fonts are among the text
// assets).
void add_title_assets(ZipWriter& w) {
  for (const auto& [picture, colour] : title_heroine_colours()) {
    w.add_asset(picture, png_solid(200, 400, {colour[0], colour[1], colour[2], 255}), 0);
  }
  for (const auto& [picture, colour] : title_background_colours()) {
    w.add_asset(picture, jpeg_solid(1138, 640, colour), 0);
  }
  w.add_asset("neon.png", png_solid(120, 80, {255, 0, 200, 255}), 0);
  w.add_asset("insetframe.png", png_solid(60, 40, {90, 90, 90, 255}), 0);
  w.add_asset("bgmogg/bgm0.ogg", sine_ogg(44100, 2, 88200, 262.0f, 0.4f), 0);
  // Pitches run from 550 for the first call to 850 for the seventh, each a tenth of a second long.
  // The "0" in the name fits one-digit numbers only.
  for (int n = 1; n <= 7; ++n) {
    const std::string name = "spvoiceogg/titlecall0" + std::to_string(n) + ".ogg";
    w.add_asset(name, sine_ogg(22050, 1, 2205, 500.0f + 50.0f * static_cast<float>(n)), 0);
  }
}

}  // namespace

// The order matters: the armatures are written in it, and so it numbers their frames in the three
// merge sheets.
const std::vector<std::string>& game_armature_names() {
  static const std::vector<std::string> names = {"tavisa", "miki",        "touko",    "kiri",  "misato",
                                                 "youko",  "youko_block", "sakuraba", "tomoki"};
  return names;
}

// Holds every name of cast_sound_names() and seven more, such as "seogg/se02.ogg" and
// "voiceogg/touko07.ogg". add_game_assets() does not read this list, so a name added here puts no
// sound into the package.
const std::vector<std::string>& preloaded_sound_names() {
  static const std::vector<std::string> names = {
      "seogg/se01.ogg",          "seogg/se02.ogg",          "seogg/se03.ogg",        "seogg/se04.ogg",
      "seogg/se05.ogg",          "seogg/se06.ogg",          "seogg/se07.ogg",        "seogg/se08.ogg",
      "seogg/se10.ogg",          "seogg/se11.ogg",          "seogg/se12.ogg",        "seogg/se13.ogg",
      "seogg/se14.ogg",          "seogg/se15.ogg",          "seogg/se16.ogg",        "seogg/se17.ogg",
      "seogg/se18.ogg",          "seogg/se19.ogg",          "seogg/se_touko_sp.ogg", "seogg/se131317.ogg",
      "seogg/se141413.ogg",      "seogg/se09x3.ogg",        "voiceogg/kiri01.ogg",   "voiceogg/kiri02.ogg",
      "voiceogg/kiri03.ogg",     "voiceogg/kiri04.ogg",     "voiceogg/kiri05.ogg",   "voiceogg/miki01.ogg",
      "voiceogg/miki02.ogg",     "voiceogg/miki03.ogg",     "voiceogg/miki04.ogg",   "voiceogg/miki05.ogg",
      "voiceogg/misato01.ogg",   "voiceogg/misato02.ogg",   "voiceogg/misato03.ogg", "voiceogg/tavisa01.ogg",
      "voiceogg/tavisa02.ogg",   "voiceogg/tavisa03.ogg",   "voiceogg/tavisa04.ogg", "voiceogg/tavisa05.ogg",
      "voiceogg/sakuraba01.ogg", "voiceogg/sakuraba02.ogg", "voiceogg/tomoki01.ogg", "voiceogg/tomoki02.ogg",
      "voiceogg/touko01.ogg",    "voiceogg/touko02.ogg",    "voiceogg/touko03.ogg",  "voiceogg/touko04.ogg",
      "voiceogg/touko05.ogg",    "voiceogg/touko06.ogg",    "voiceogg/touko07.ogg",  "voiceogg/touko07se.ogg",
      "voiceogg/youko01.ogg",    "voiceogg/youko02.ogg",    "voiceogg/youko03.ogg"};
  return names;
}

// Writes one armature file per character and returns the frame names in the order of their cells;
// the sheets must be made from exactly this list.
std::vector<std::string> add_game_armatures(ZipWriter& w) {
  // "body.png" takes cell 0 and belongs to no character's bones, so "tavisa_tavisa_0.png" is frame
  // 1 and "miki_body_0.png" frame 5.
  std::vector<std::string> frames = {"body.png"};
  for (const std::string& name : game_armature_names()) {
    std::vector<std::string> bones = {name == "tavisa" ? "tavisa" : "body", "head"};
    std::vector<ArmatureMovementSpec> extra;
    if (name == "tavisa") {
      // A reference into `bones`, good here because this branch adds no bone; a push_back after it
      // could move the strings and leave it dangling.
      const std::string& body = bones.front();
      extra = {movement("start_crash", 24, 0, false, {swing(body, 24, "eventCrash", 8)}),
               movement("aerial_crash_u", 20, 3, true, {swing(body, 20)}),
               movement("aerial_crash_d", 20, 3, true, {swing(body, 20)})};
    } else if (name == "youko_block") {
      // The event at 10 falls before the half at 15, so the body's keys are 0, 10, 15 and 29.
      extra = {movement("block", 30, 0, false, {swing("body", 30, "special_check_cff", 10)}),
               movement("cancel", 15, 0, false, {swing("body", 15)})};
    } else if (name == "misato") {
      bones.push_back("taichi");
      extra = {movement("cffb", 30, 0, false, {swing("body", 30)})};
    } else if (name == "sakuraba") {
      bones.push_back("angle_up");
      bones.push_back("angle_down");
      for (const char* curry : {"curry1a", "curry2", "curry1b"}) bones.push_back(curry);
    } else if (name == "kiri" || name == "miki") {
      bones.push_back("taichi");
      // Here the event comes after the half: keys at 0, 30, 50 and 59.
      extra = {movement("combo", 60, 0, false, {swing("body", 60, "special_unpause", 50)})};
    } else if (name == "touko") {
      bones.push_back("taichi");
    }
    ArmatureFileSpec file;
    file.armatures.push_back(character(name, bones, std::move(extra), frames));
    // The texture is named without ".png", unlike the display's frame. Only the first bone's first
    // display is given a pivot.
    file.textures.push_back(TexturePivotSpec{name + "_" + bones.front() + "_0", 0.5, 0.0});
    w.add_asset(name + ".ExportJson", write_armature_file(file));
  }
  return frames;
}

// The colour a test should find in a sheet: frame 1 of "merge_summer" is {22, 150, 228, 255}. A
// base name other than the two tested for, "merge" included, gets green 60.
std::array<std::uint8_t, 4> armature_frame_colour(std::string_view sheet_base, std::size_t frame_index) {
  const std::uint8_t green = sheet_base == "merge_summer" ? 150 : sheet_base == "merge_firework" ? 240 : 60;
  return cell_colour(frame_index, green);
}

const std::vector<std::pair<std::string, std::array<std::uint8_t, 3>>>& title_heroine_colours() {
  static const std::vector<std::pair<std::string, std::array<std::uint8_t, 3>>> colours = {
      {"tavisa.png", {230, 60, 140}}, {"tavisa_summer.png", {60, 200, 230}}, {"tavisa_firework.png", {120, 40, 200}}};
  return colours;
}

// These colours are stored as JPEG, which is lossy, so a decoded pixel may differ slightly from
// the value here.
const std::vector<std::pair<std::string, std::array<std::uint8_t, 3>>>& title_background_colours() {
  static const std::vector<std::pair<std::string, std::array<std::uint8_t, 3>>> colours = {
      {"topbg.jpg", {40, 120, 200}}, {"topbg_summer.jpg", {60, 180, 80}}, {"topbg_firework.jpg", {30, 30, 90}}};
  return colours;
}

const std::vector<std::string>& cast_sound_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const char* se : {"se01", "se05", "se06", "se08", "se09x3", "se12", "se13", "se14", "se15", "se16", "se17",
                           "se18", "se131317", "se_touko_sp", "se10", "se19"}) {
      out.push_back(std::string("seogg/") + se + ".ogg");
    }
    // The number is how many voices are named, counted from 01. "touko" stops at 6, and her
    // "touko07se" is added by hand because it does not fit the pattern.
    const std::pair<const char*, int> voices[] = {{"youko", 3}, {"tomoki", 2}, {"sakuraba", 2}, {"misato", 3},
                                                  {"kiri", 5},  {"miki", 5},   {"touko", 6},    {"tavisa", 5}};
    for (const auto& [who, count] : voices) {
      for (int n = 1; n <= count; ++n) out.push_back("voiceogg/" + std::string(who) + "0" + std::to_string(n) + ".ogg");
    }
    out.push_back("voiceogg/touko07se.ogg");
    return out;
  }();
  return names;
}

void add_cast_sounds(ZipWriter& w) {
  // Each sound its own pitch, so captured audio can tell them apart; encoded
  // once for every package made.
  static const std::vector<std::pair<std::string, Bytes>> sounds = [] {
    std::vector<std::pair<std::string, Bytes>> out;
    float pitch = 300.0f;
    // Skipped names use up no pitch: "seogg/se05.ogg" gets 300, the next 320, and the last of the
    // 45 sounds 1180. A name inserted or removed moves the pitch of all that follow.
    for (const std::string& name : cast_sound_names()) {
      // Other parts of the kit add these.
      if (name == "seogg/se01.ogg" || name == "seogg/se14.ogg" || name == "voiceogg/tavisa01.ogg") continue;
      out.emplace_back(name, sine_ogg(22050, 1, 2205, pitch));
      pitch += 20.0f;
    }
    return out;
  }();
  for (const auto& [name, bytes] : sounds) w.add_asset(name, bytes, 0);
}

void add_game_assets(ZipWriter& w) {
  add_interface_assets(w);
  add_title_assets(w);
  // The frames of three sources are gathered first because they share one sheet, written once
  // under the name "gamesheet".
  std::vector<ColouredFrame> gamesheet =
      solid_frames({"seeyou.png", "hshine.png"}, {kSeeYouColour[0], kSeeYouColour[1], kSeeYouColour[2], 255});
  for (ColouredFrame& f : option_sheet_frames()) gamesheet.push_back(std::move(f));
  for (ColouredFrame& f : tutorial_sheet_frames()) gamesheet.push_back(std::move(f));
  add_coloured_sheet(w, "gamesheet", gamesheet);
  add_option_assets(w);
  add_tutorial_assets(w);
  add_run_assets(w);
  const std::vector<std::string> armature_frames = add_game_armatures(w);
  // Green is taken from armature_frame_colour() instead of being written out again, so the sheets
  // and the colours tests expect have one source.
  add_armature_sheet(w, "merge", armature_frames, armature_frame_colour("merge", 0)[1]);
  add_armature_sheet(w, "merge_summer", armature_frames, armature_frame_colour("merge_summer", 0)[1]);
  add_armature_sheet(w, "merge_firework", armature_frames, armature_frame_colour("merge_firework", 0)[1]);
  add_text_assets(w);
  add_gallery_assets(w);
  // These four sounds share the same bytes, so pitch cannot tell them from one another.
  const Bytes tone = sine_ogg(22050, 1, 2205);
  for (const char* name : {"seogg/se01.ogg", "seogg/se03.ogg", "voiceogg/tavisa01.ogg", "spvoiceogg/miki_sfx.ogg"}) {
    w.add_asset(name, tone, 0);
  }
  // The gallery's and the run's music: 7 s, past the gallery's loop point of
  // 6.1 s, so that its loop comes back inside the track.
  w.add_asset("bgmogg/bgm1.ogg", sine_ogg(11025, 1, 7 * 11025, 330.0f, 0.3f), 0);
  add_cast_sounds(w);
}

namespace {

// The gallery's frames and pictures, each with its colour.
const std::vector<std::string>& gallery_frame_names() {
  // Eighteen names; the position gives both the place in the "gthumb" row and the colour.
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out = {"iconxx.png",       "icon00.png",      "gthumbna.png",     "gthumbanim.png",
                                    "gthumbmusic.png",  "gthumbvoice.png", "gthumb_pic00.png", "gthumb_pic05.png",
                                    "gthumb_pic06.png", "gthumb_pic07.png"};
    for (int id = 0; id < 8; ++id) out.push_back("gicon0" + std::to_string(id) + ".png");
    return out;
  }();
  return names;
}

// "gi/pic05.png" and "hd/gi/pic05.png" are separate entries with separate colours, so a test can
// see which of the two was shown.
const std::vector<std::string>& gallery_picture_names() {
  static const std::vector<std::string> names = {
      "gi/pic00.png",   "gi/pic05.png", "hd/gi/pic05.png",     "gi/pic06.png", "gi/pic07.png",
      "gi/voice04.png", "gi/sky.jpg",   "zembrilo_banner.png", "triangle.png", "saveicon.png"};
  return names;
}

// Distinct opaque colours: red counts up, blue down, green names the set.
std::array<std::uint8_t, 4> indexed_colour(std::size_t index, std::uint8_t green) {
  // The steps of 11 stay within eight bits up to index 20 (red 250, blue 30); at 21 red would wrap
  // to 5. The longer list ends at index 17, with red 217 and blue 63.
  return {static_cast<std::uint8_t>(30 + 11 * index), green, static_cast<std::uint8_t>(250 - 11 * index), 255};
}

}  // namespace

// Matches the whole name, folder included. An unknown name gives alpha 0, which no listed asset
// has, so it can be told from a real colour.
std::array<std::uint8_t, 4> gallery_asset_colour(std::string_view name) {
  const auto& frames = gallery_frame_names();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    if (frames[i] == name) return indexed_colour(i, 90);
  }
  const auto& pictures = gallery_picture_names();
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    if (pictures[i] == name) return indexed_colour(i, 200);
  }
  return {0, 0, 0, 0};
}

// The entries have the form of the gplus_id that add_gallery_assets() writes. Items 6 and 26 are
// not among them, and item 7, whose id is "x", cannot match.
std::string earned_gallery_cache() {
  return "0:ACH0,ACH1,ACH2,ACH3,ACH4,ACH5";
}

void add_gallery_assets(ZipWriter& w) {
  // The sheet: 64 x 64 pixel frames in one row, each filled with its colour.
  const auto& frames = gallery_frame_names();
  constexpr std::uint32_t side = 64;
  const auto width = static_cast<std::uint32_t>(frames.size()) * side;
  Bytes rgba(std::size_t{width} * side * 4, 0);
  std::vector<PlistFrameSpec> specs;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto colour = gallery_asset_colour(frames[i]);
    for (std::uint32_t y = 0; y < side; ++y) {
      for (std::uint32_t x = 0; x < side; ++x) {
        // Eighteen frames make rows of 1152 pixels: frame 2 at y = 1, x = 0 starts at byte (1152 +
        // 128) * 4 = 5120. The name hides the helper at() inside this loop.
        const std::size_t at = (std::size_t{y} * width + i * side + x) * 4;
        std::copy(colour.begin(), colour.end(), rgba.begin() + static_cast<std::ptrdiff_t>(at));
      }
    }
    PlistFrameSpec f;
    f.name = frames[i];
    f.x = static_cast<float>(i * side);
    f.width = f.height = f.source_width = f.source_height = static_cast<float>(side);
    specs.push_back(f);
  }
  w.add_asset("gthumb.plist", sprite_sheet_plist(specs, "gthumb.png"));
  w.add_asset("gthumb.png", png_rgba(width, side, rgba), 0);

  for (const std::string& name : gallery_picture_names()) {
    // The banner comes out 160 x 60, the triangle 24 x 24 and the rest 120 x 120.
    const std::uint32_t pixels = name == "zembrilo_banner.png" ? 160 : name == "triangle.png" ? 24 : 120;
    const auto c = gallery_asset_colour(name);
    if (name.ends_with(".jpg")) {
      w.add_asset(name, jpeg_solid(pixels, pixels, {c[0], c[1], c[2]}), 0);
    } else {
      w.add_asset(name, png_solid(pixels, name == "zembrilo_banner.png" ? 60 : pixels, c), 0);
    }
  }

  std::vector<GalleryRecordSpec> gallery;
  const auto record = [&](int id, int type, std::string hint, std::string thumb) {
    GalleryRecordSpec r;
    r.id = std::to_string(id);
    r.type = std::to_string(type);
    // Icons exist in the sheet for ids 0 to 7; a higher id gets an empty name instead of one that
    // no frame has.
    r.icon = id < 8 ? "gicon0" + std::to_string(id) + ".png" : "";
    r.title = "Item " + std::to_string(id);
    r.earned_text = "Earned by test " + std::to_string(id);
    r.content_title = "Content " + std::to_string(id);
    r.hint = std::move(hint);
    r.thumb = std::move(thumb);
    // Item 7 alone carries an id that is not of the "ACH" form.
    r.gplus_id = id == 7 ? "x" : "ACH" + std::to_string(id);
    gallery.push_back(r);
  };
  record(0, 0, "gi/pic00.png", "gthumb_pic00.png");
  record(1, 1, "", "");
  record(3, 3, "gallery_song", "SONG");
  // What hint and thumb hold depends on the type: here a picture and a comma-separated list of
  // voices, whose names match the "spvoiceogg" files added below, while item 3 names the track
  // "gallery_song".
  record(4, 4, "gi/voice04.png", "miki_voice,miki_last");
  record(5, 0, "gi/pic05.png", "gthumb_pic05.png");
  record(6, 0, "gi/pic06.png", "gthumb_pic06.png");
  record(7, 0, "gi/pic07.png", "gthumb_pic07.png");
  record(26, 4, "gi/voice04.png", "miki_voice,miki_last");
  // The animations, whose hints name the demonstrations' characters.
  for (const DemonstrationContent& c : kDemonstrationContents) record(c.id, 2, c.name, "");
  // All three language files get the same table, so a test cannot tell from the gallery's texts
  // which one was loaded.
  const std::string gallery_xml = gallery_table_xml(gallery);
  w.add_asset("gallery.xml", gallery_xml);
  w.add_asset("gallery_ja.xml", gallery_xml);
  w.add_asset("gallery_zh-tw.xml", gallery_xml);

  // One tone of 660 serves all eight voice files; the song below is at 1500, well apart from it.
  const Bytes line = sine_ogg(22050, 1, 2205, 660.0f);
  for (int n = 1; n <= 6; ++n) w.add_asset("spvoiceogg/miki_voice0" + std::to_string(n) + ".ogg", line, 0);
  w.add_asset("spvoiceogg/miki_last.ogg", line, 0);
  w.add_asset("spvoiceogg/miki_gallery.ogg", line, 0);
  w.add_asset("bgmogg/gallery_song.ogg", sine_ogg(22050, 2, 22050, 1500.0f, 0.3f), 0);
}

Bytes game_package() {
  // The static is initialised once, even with several threads calling, and each call returns its
  // own copy, so a caller may change the bytes it gets.
  static const Bytes package = cached_package("game_package", [] {
    ZipWriter w;
    add_game_assets(w);
    return w.finish();
  });
  return package;
}

}  // namespace q::kit
