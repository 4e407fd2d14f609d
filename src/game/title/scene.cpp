// The title scene.
//
// Sections: entering the title and its phases (loading display, main menu,
// title text after a run), the title step, the title music, the menu's
// buttons and the ways out of the title.
#include "game/title/scene.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/bitmap_font.hpp"
#include "game/buttons.hpp"
#include "game/scene_services.hpp"
#include "game/scene_switch.hpp"
#include "game/title/animations.hpp"
#include "game/title/entry.hpp"
#include "node/action_pass.hpp"
#include "node/sprite_builders.hpp"
#include "text/bitmap_label.hpp"
#include "ui/menu_nodes.hpp"

namespace q {

namespace {

constexpr Color3 kBlack{0, 0, 0};
constexpr std::string_view kLoadingText = "NOW}LOADING";
constexpr std::string_view kTitleText = "QUISTRAL!!";
constexpr std::string_view kSoundOnText = "SOUND:ON";
constexpr std::string_view kSoundOffText = "SOUND:OFF";
constexpr std::string_view kRecordFont = "arialblack24short.fnt";
constexpr std::string_view kButtonFont = "arialblack64short.fnt";

// Tags under the title layer.
constexpr std::int32_t kLayerTag = 4660;
// Shared by the loading label and the title text after a run, so build_main_menu removes whichever
// is there with one lookup.
constexpr std::int32_t kPhaseTextTag = 2;
constexpr std::int32_t kHeroineTag = 10;
// finish_title_intro and find_title_button look the menu up by the literal 100, so the two must
// change together.
constexpr std::int32_t kMenuTag = 100;
constexpr std::int32_t kTitleTextTag = 110;
constexpr std::int32_t kRecordCaptionTag = 111;
constexpr std::int32_t kRecordValueTag = 112;
// Tags of the menu's buttons.
constexpr std::int32_t kStartTag = 1;
constexpr std::int32_t kGalleryTag = 2;
constexpr std::int32_t kOptionTag = 3;
constexpr std::int32_t kSoundTag = 4;
// The menu draws over the title text once a button leaves.
constexpr std::int32_t kRaisedMenuZ = 110;

// The glyph tags of the red letters: "}" of the loading label, "T" of the title.
constexpr std::int32_t kLoadingRedGlyph = 3;
constexpr std::int32_t kTitleRedGlyph = 6;

// START zooms about this point of its label.
constexpr float kStartAnchorX = 0.2797f;
constexpr float kFadeSeconds = 0.6f;
// Where the music starts again when it loops.
constexpr float kTitleMusicLoopSeconds = 6.1f;
// 1000 / 2^31: a 31-bit draw scaled to 0..1000.
constexpr float kCallScale = 4.656613e-7f;

struct SkinPictures {
  std::string_view heroine;
  std::string_view background;
};
// Indexed by the number of the selected skin, so the order matters.
constexpr std::array<SkinPictures, 3> kSkinPictures{{{"tavisa.png", "topbg.jpg"},
                                                     {"tavisa_summer.png", "topbg_summer.jpg"},
                                                     {"tavisa_firework.png", "topbg_firework.jpg"}}};

float screen_width(const Game& game) {
  return game.logical_size[0];
}
float screen_height(const Game& game) {
  return game.logical_size[1];
}

// A missing node gives the default size, which lets callers do their layout sums without a check.
Size2 content_size_of(const Game& game, NodeHandle node) {
  const Node* n = game.nodes.resolve(node);
  return n ? n->content_size : Size2{};
}

void set_position(Game& game, NodeHandle node, Vec2 position) {
  if (Node* n = game.nodes.resolve(node)) n->position = position;
}

std::uint32_t play_effect(Game& game, std::string_view path) {
  return play_sound(game.audio, asset_reader(game.assets), path, false, 1.0f);
}

const SkinPictures& skin_pictures(Game& game) {
  const auto skin = static_cast<std::int32_t>(selected_skin(game.save_store));
  // A number outside the table falls back to the nearest entry: 5 gives index 2, -1 gives index 0.
  return kSkinPictures[static_cast<std::size_t>(std::clamp<std::int32_t>(skin, 0, kSkinPictures.size() - 1))];
}

// The menu takes no more taps and draws over the title text.
void disable_and_raise_menu(Game& game, NodeHandle menu) {
  Node* n = game.nodes.resolve(menu);
  if (n == nullptr) return;
  set_menu_enabled(game.nodes, menu, false);
  // Height 110 also clears the white sheet at 109 that leave_title_through_button lays over the
  // title. The fresh serial marks the menu as the newest node, as if it had just been added.
  n->z_order = kRaisedMenuZ;
  game.nodes.serial_counter += 1;
  n->serial = game.nodes.serial_counter;
}

// ---- Phases ----

void build_loading_display(Game& game) {
  TitleScene& title = title_scene(game);
  const NodeHandle layer = title.layer;
  const NodeHandle label = add_title_label(game, kLoadingText, kLoadingRedGlyph);
  if (Node* n = game.nodes.resolve(label)) {
    n->anchor = {0.0f, 0.0f};
    // With the anchor in the lower-left corner this leaves 20 units between the text and the right
    // edge: a screen of 480 and a label of 250 give x = 210.
    n->position = {screen_width(game) - n->content_size.width - 20.0f, 10.0f};
  }
  add_child(game.nodes, layer, label, kPhaseTextTag, 2);
  std::vector<LoadingGlyph> records;
  // Glyph tags are text indices, and each record takes four random draws, so walking the text in
  // order fixes which letter gets which values.
  for (std::size_t i = 0; i < kLoadingText.size(); ++i) {
    if (const std::optional<NodeHandle> glyph = child_by_tag(game.nodes, label, static_cast<std::int32_t>(i))) {
      records.push_back(make_loading_glyph(game, *glyph));
    }
  }
  title_scene(game).glyph_records = std::move(records);
  // Reading a font takes longer than the rest of the menu's build: the menu's
  // fonts are read into the cache now, so the step that ends the loading
  // display stays short.
  parse_bitmap_font(*game.assets, kButtonFont);
  parse_bitmap_font(*game.assets, kRecordFont);
}

// Here x is the left edge of the text, which lets the distance start exactly where the caption
// ends.
NodeHandle make_record_label(Game& game, std::string_view text, Color3 color, float x) {
  const NodeHandle label = make_bitmap_label(game.nodes, *game.assets, text, kRecordFont, TextAlignment::Left);
  set_color(game.nodes, label, color);
  if (Node* n = game.nodes.resolve(label)) {
    n->anchor = {0.0f, 0.5f};
    n->position = {x, 235.0f};
  }
  return label;
}

// Every node is first built at its final place. Then the two ways in part: with from_menu set the
// menu stands finished and usable at once, otherwise records and actions bring the parts in and
// step_title_scene ends the intro later.
void build_main_menu(Game& game) {
  const float w = screen_width(game);
  const float h = screen_height(game);
  TitleScene& title = title_scene(game);
  const NodeHandle layer = title.layer;
  // start_letters_fly_in only appends, so records of an earlier menu would otherwise be stepped
  // along with the new ones.
  title.fly_in_records.clear();
  // After a run this is the label whose own action sequence led here through show_title_menu, so
  // nothing may count on that label afterwards.
  if (const std::optional<NodeHandle> old = child_by_tag(game.nodes, layer, kPhaseTextTag)) {
    remove_node_tree(game.nodes, *old);
  }

  const NodeHandle start = add_title_menu_button(game, "START", 180.0f, on_title_start_button);
  if (Node* n = game.nodes.resolve(start)) {
    // Moves the zoom point without moving the text: the position is shifted by the same share of
    // the size, so the lower-left corner stays at (30, 180). A width of 200 puts the anchor at x =
    // 85.94.
    n->anchor = {kStartAnchorX, 0.5f};
    n->position = {30.0f + kStartAnchorX * n->content_size.width, 180.0f + 0.5f * n->content_size.height};
  }
  const NodeHandle gallery = add_title_menu_button(game, "GALLERY", 140.0f, on_title_gallery_button);
  const NodeHandle option = add_title_menu_button(game, "OPTION", 100.0f, on_title_option_button);
  // Either volume above 0 counts as on. enter_title_scene applies the saved volumes before it
  // enters a phase, so the word on the button matches them.
  const bool sound_on = get_music_volume(game.audio) + get_effect_volume(game.audio) != 0.0f;
  title_scene(game).sound_on = sound_on;
  const NodeHandle sound = add_title_menu_button(game, sound_on ? kSoundOnText : kSoundOffText, 60.0f, on_sound_toggle);

  const NodeHandle title_text = add_title_label(game, kTitleText, kTitleRedGlyph);
  set_position(game, title_text, {content_size_of(game, title_text).width / 2.0f + 5.0f, h - 40.0f});
  add_child(game.nodes, layer, title_text, kTitleTextTag, 100);
  load_bitmap_font(*game.assets, "impact48t.fnt");

  const NodeHandle menu = make_menu(game);
  // At the origin the menu's space matches the layer's, so the button positions can be read as
  // layer positions.
  set_position(game, menu, {0.0f, 0.0f});
  add_child(game.nodes, menu, sound, kSoundTag, 0);
  add_child(game.nodes, menu, start, kStartTag, 0);
  add_child(game.nodes, menu, gallery, kGalleryTag, 0);
  add_child(game.nodes, menu, option, kOptionTag, 0);
  // The menu lies just under the title text at 100 until a button raises it.
  add_child(game.nodes, layer, menu, kMenuTag, 99);

  const NodeHandle caption = make_record_label(game, "BEST RECORD:", Color3{255, 0, 0}, 40.0f);
  add_child(game.nodes, layer, caption, kRecordCaptionTag, 98);
  load_bitmap_font(*game.assets, kRecordFont);
  const float caption_width = content_size_of(game, caption).width;
  const NodeHandle distance = make_record_label(game, format_best_distance(save_number(game.save_store, "best_record")),
                                                kBlack, 40.0f + caption_width);
  add_child(game.nodes, layer, distance, kRecordValueTag, 98);

  const SkinPictures& pictures = skin_pictures(game);
  const NodeHandle heroine = sprite_from_image_file(game.nodes, *game.assets, pictures.heroine);
  // Starts with its middle 200 units beyond the right edge; both ways in then bring it left by the
  // same slide.
  set_position(game, heroine, {w + 200.0f, h / 2.0f});
  add_child(game.nodes, layer, heroine, kHeroineTag, 10);
  // Up to a width of 520 the heroine ends at x = 470 (480 + 200 - 210); on wider screens the slide
  // stops at 250 and she ends 50 units inside the right edge.
  const float slide = std::min(w - 270.0f, 250.0f);
  // Has to be cleared before either way in: finish_title_intro sets it below, and step_title_scene
  // waits on it for the animated intro.
  title_scene(game).intro_done = false;
  const NodeHandle background = sprite_from_image_file(game.nodes, *game.assets, pictures.background);

  if (title_scene(game).from_menu) {
    set_position(game, heroine, {w + 200.0f - slide, h / 2.0f});
    // The records were cleared above and none were added, so this step moves nothing.
    step_title_intro(game);
    finish_title_intro(game);
    play_title_music(game, false);
    set_position(game, background, {w / 2.0f, h / 2.0f});
    // Added before the shine and the frames, which share its z order of 0 and are meant to lie
    // over it.
    add_child(game.nodes, layer, background, -1, 0);
    add_title_shine(game, true);
    return;
  }

  // The order of these calls is the order of the random draws and of the records. The buttons pass
  // true because their letters belong to the label inside them.
  start_letters_fly_in(game, start, true, 0.0f, 0.0f);
  start_letters_fly_in(game, gallery, true, 0.0f, 0.0f);
  start_letters_fly_in(game, option, true, 0.0f, 0.0f);
  start_letters_fly_in(game, sound, true, 0.0f, 0.0f);
  start_letters_fly_in(game, title_text, false, 0.0f, 0.0f);
  start_letters_fly_in(game, caption, false, -50.0f, -30.0f);
  // This label stands caption_width further right than the caption, so taking the width off again
  // makes both sets of letters start from the same area.
  start_letters_fly_in(game, distance, false, -50.0f - caption_width, -30.0f);
  std::vector<Action> slide_in;
  slide_in.push_back(make_move_by(0.2f, {-slide, 0.0f}));
  slide_in.push_back(make_call(game_callback([](Game& g, NodeHandle) { play_effect(g, "seogg/se01.ogg"); })));
  run_action(game.nodes, heroine, make_sequence(std::move(slide_in)));
  // Puts the letters at their starting points right away; otherwise they would stand at their
  // final places until the next title step.
  step_title_intro(game);
  // The picture becomes a progress sprite at 0 percent, so the white backdrop shows until the
  // reveal opens it over 0.8 s. The shine and the frames come only after that.
  const NodeHandle revealed = recreate_node(game, background);
  set_position(game, revealed, {w / 2.0f, h / 2.0f});
  add_child(game.nodes, layer, revealed, -1, 0);
  std::vector<Action> reveal;
  reveal.push_back(make_progress_to(0.8f, 0.0f, 100.0f));
  reveal.push_back(make_call(game_callback([](Game& g, NodeHandle) { add_title_shine(g, false); })));
  run_action(game.nodes, revealed, make_sequence(std::move(reveal)));
}

// The text is laid out from its lower-left corner, and the shrink and the move run together for
// 0.5 s. At half scale its width equals half_width, so it ends 10 units from the right edge: a
// screen of 480 and a text of 300 give x = 320 and a right edge at 470. The main menu follows as
// the last action.
void build_title_text(Game& game) {
  const NodeHandle layer = title_scene(game).layer;
  const NodeHandle text = add_title_label(game, kTitleText, kTitleRedGlyph);
  float half_width = 0.0f;
  if (Node* n = game.nodes.resolve(text)) {
    n->anchor = {0.0f, 0.0f};
    n->position = {0.0f, 100.0f};
    n->scale = {1.0f, 1.0f};
    half_width = n->content_size.width / 2.0f;
  }
  add_child(game.nodes, layer, text, kPhaseTextTag, 2);
  std::vector<Action> shrink;
  shrink.push_back(make_scale_to(0.5f, {0.5f, 0.5f}));
  shrink.push_back(make_move_to(0.5f, {screen_width(game) - half_width - 10.0f, 40.0f}));
  std::vector<Action> steps;
  steps.push_back(make_spawn(std::move(shrink)));
  steps.push_back(make_call(game_callback(show_title_menu)));
  run_action(game.nodes, text, make_sequence(std::move(steps)));
}

// The end of the letters' flight out: the red letter turns orange again and
// the main menu is built (which removes the label).
void end_loading_display(Game& game) {
  TitleScene& title = title_scene(game);
  if (const std::optional<NodeHandle> label = child_by_tag(game.nodes, title.layer, kPhaseTextTag)) {
    if (const std::optional<NodeHandle> glyph = child_by_tag(game.nodes, *label, kLoadingRedGlyph)) {
      set_color(game.nodes, *glyph, Color3{255, 102, 0});
    }
  }
  // Makes build_main_menu take the animated way in.
  title.from_menu = false;
  enter_title_phase(game, TitlePhase::MainMenu);
}

}  // namespace

void enter_title_scene(Game& game, std::int32_t variant) {
  const float w = screen_width(game);
  const float h = screen_height(game);
  Node layer;
  layer.node_content = EmptyContent{};
  layer.content_size = {w, h};
  layer.ignore_anchor = true;
  const NodeHandle layer_handle = insert_node(game.nodes, std::move(layer));
  add_child(game.nodes, *game.root, layer_handle, kLayerTag, 0);
  apply_game_volume_settings(game);
  auto title = std::make_unique<TitleScene>();
  title->layer = layer_handle;
  // The new scene must be current, with its layer set, before the loader restarts and a phase is
  // entered: finish_title_loading and the phase builders all reach it through title_scene.
  set_scene(game, std::move(title));
  restart_loader(game, false);

  Node backdrop;
  ColorLayerContent white;
  for (Color4& c : white.corner_colors) c = Color4{255, 255, 255, 255};
  backdrop.node_content = white;
  backdrop.content_size = {w, h};
  backdrop.ignore_anchor = true;
  const NodeHandle backdrop_handle = insert_node(game.nodes, std::move(backdrop));
  // At z -1 it lies beneath everything else the title puts on the layer.
  add_child(game.nodes, layer_handle, backdrop_handle, 999, -1);

  switch (variant) {
    case static_cast<std::int32_t>(TitleEntry::StartUp):
      enter_title_phase(game, TitlePhase::Loading);
      break;
    case static_cast<std::int32_t>(TitleEntry::BackToMenu):
      // Set before the phase is entered, because build_main_menu reads it while building.
      title_scene(game).from_menu = true;
      enter_title_phase(game, TitlePhase::MainMenu);
      break;
    case static_cast<std::int32_t>(TitleEntry::AfterRun):
      enter_title_phase(game, TitlePhase::TitleText);
      break;
    default:
      break;
  }
}

// Sets the state and builds what the phase shows. LoadingDone has nothing to build:
// step_loading_bounce sets that state directly and the letters already there fly on.
void enter_title_phase(Game& game, TitlePhase phase) {
  title_scene(game).state = phase;
  switch (phase) {
    case TitlePhase::Loading:
      build_loading_display(game);
      break;
    case TitlePhase::MainMenu:
      build_main_menu(game);
      break;
    case TitlePhase::TitleText:
      build_title_text(game);
      break;
    default:
      break;
  }
}

// Defined where TitleScene is a complete type, which delete needs in order to run its destructor.
void SceneDeleter::operator()(TitleScene* scene) const {
  delete scene;
}

// Only raises a flag. step_loading_bounce looks at it when a hop cycle ends, so the display can go
// on for up to a full cycle. The title must be the current scene.
void finish_title_loading(Game& game) {
  title_scene(game).loading_complete = true;
}

// Drives the phases that move by steps. The title text after a run has no case here, because its
// actions carry it to the main menu.
void step_title_scene(Game& game) {
  TitleScene& title = title_scene(game);
  switch (title.state) {
    case TitlePhase::Loading:
      step_loading_bounce(game);
      break;
    case TitlePhase::LoadingDone:
      if (step_loading_fly_out(game)) end_loading_display(game);
      break;
    // step_title_intro answers true for an empty list, so emptiness is tested apart from it;
    // otherwise an intro without letters would leave the menu waiting for good.
    case TitlePhase::MainMenu:
      // An intro without letters has nothing to wait for: it ends at once.
      if (!title.intro_done && (title.fly_in_records.empty() || !step_title_intro(game)) && !title.intro_done) {
        title.intro_done = true;
        finish_title_intro(game);
        // Only the animated intro gets here with the voice call. Coming back to the menu has set
        // intro_done during the build and started the music without it.
        play_title_music(game, true);
      }
      break;
    default:
      break;
  }
}

void play_title_music(Game& game, bool with_call) {
  (void)title_scene(game);
  // Music that is already playing runs on instead of starting over.
  if (!is_music_playing(game.audio)) {
    play_music(game.audio, asset_reader(game.assets), "bgmogg/bgm0.ogg", kTitleMusicLoopSeconds);
  }
  if (!with_call) return;
  // The draw is taken before the volume is looked at, so the generator moves on by one whether or
  // not the voice is heard.
  const auto draw = static_cast<float>(next_random(game) >> 33);
  const auto r = static_cast<std::int32_t>(draw * kCallScale);
  // Gives 1 to 7, which keeps the file number to a single digit: r = 500 leaves 3, so n = 4 and
  // titlecall04.ogg is played.
  const std::int32_t n = r % 7 + 1;
  apply_game_volume_settings(game);
  // Without a saved volume the voice is played; a saved value of 0 or less keeps it silent.
  if (const std::optional<double> effects = save_number(game.save_store, "effect_volume")) {
    if (!(static_cast<float>(*effects) > 0.0f)) return;
  }
  std::string name = "spvoiceogg/titlecall0";
  name += static_cast<char>('0' + n);
  name += ".ogg";
  play_effect(game, name);
}

// Pads the number on the left to 8 characters, so distances of different length line up at the
// right: 123.4 becomes two spaces and "123.40m". No record counts as 0, and a longer number is
// left whole.
std::string format_best_distance(std::optional<double> best_record) {
  const float value = best_record ? static_cast<float>(*best_record) : 0.0f;
  // Enough for any float in fixed form: at most 39 digits before the point, two after it, the
  // point and a sign.
  std::array<char, 64> digits{};
  const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), static_cast<double>(value),
                                    std::chars_format::fixed, 2);
  const std::string_view number(digits.data(), static_cast<std::size_t>(result.ptr - digits.data()));
  std::string text;
  if (number.size() < 8) text.assign(8 - number.size(), ' ');
  text += number;
  text += 'm';
  return text;
}

// ---- Buttons ----

void on_title_start_button(Game& game, NodeHandle) {
  (void)title_scene(game);
  // Music and effect come before the lookup, so they change even if the button is not found.
  stop_music(game.audio);
  play_effect(game, "seogg/se03.ogg");
  const auto found = find_title_button(game, kStartTag);
  if (!found) return;
  const auto [menu, start] = *found;
  // Without this a second tap during the zoom could start the sequence again.
  disable_and_raise_menu(game, menu);
  std::vector<Action> steps;
  // Zooms about the anchor set in build_main_menu, slowly at first, and asks for the game only
  // when the zoom has ended.
  steps.push_back(make_ease(make_scale_to(0.666f, {70.0f, 70.0f}), EaseKind::In, 4.0f));
  steps.push_back(make_call(game_callback(start_game_after_title)));
  run_action(game.nodes, start, make_sequence(std::move(steps)));
}

void on_title_gallery_button(Game& game, NodeHandle) {
  leave_title_through_button(game, kGalleryTag, SceneTarget{Scene::Gallery});
}

void on_title_option_button(Game& game, NodeHandle) {
  leave_title_through_button(game, kOptionTag, SceneTarget{Scene::Options});
}

void start_game_after_title(Game& game, NodeHandle) {
  (void)title_scene(game);
  // Only a stored Bool of false means the game was played before. A missing entry, another kind or
  // true leads to the tutorial.
  const auto it = game.save_store.values.find("is_first_game");
  const bool played_before =
      it != game.save_store.values.end() && it->second.kind == SaveValue::Kind::Bool && !it->second.boolean;
  if (played_before) {
    request_scene(game, cut_request(SceneTarget{Scene::Run}));
    return;
  }
  // Stored along with the request, so the next start goes straight to the run.
  set_setting(game.save_store, "is_first_game", SaveValue::of_bool(false));
  request_scene(game, cut_request(SceneTarget{Scene::RunWithTutorial}));
}

// The target is captured by value because the callback runs after this function has returned.
NodeCallback request_target_with_fade(SceneTarget target) {
  return game_callback([target](Game& game, NodeHandle) {
    (void)title_scene(game);
    request_scene(game, fade_request(target, kFadeSeconds));
  });
}

void show_title_menu(Game& game, NodeHandle) {
  enter_title_phase(game, TitlePhase::MainMenu);
}

// Meant for the gallery and option tags. If the menu or the button is missing, nothing changes and
// no scene is requested. Otherwise the tapped button moves to the upper left as a heading while
// the white sheet opens behind it, both in 0.5 s, and then the fade to the target is requested.
void leave_title_through_button(Game& game, std::int32_t button_tag, SceneTarget target) {
  const auto found = find_title_button(game, button_tag);
  if (!found) return;
  const auto [menu, button] = *found;
  const float w = screen_width(game);
  const float h = screen_height(game);
  disable_and_raise_menu(game, menu);
  const float button_width = content_size_of(game, button).width;
  run_action(game.nodes, button, make_move_to(0.5f, {button_width / 2.0f + 10.0f, h - 20.0f}));
  // The tapped button stays visible; the other of the two is hidden along with START and the sound
  // switch.
  const std::int32_t other = button_tag == kGalleryTag ? kOptionTag : kGalleryTag;
  for (const std::int32_t tag : {kStartTag, other, kSoundTag}) {
    if (Node* n = game.nodes.resolve(child_by_tag(game.nodes, menu, tag))) n->visible = false;
  }

  // A plain white quad of the screen's size.
  Node sheet;
  SpriteContent plain;
  plain.rect = Rect{0.0f, 0.0f, 2.0f * w, 2.0f * h};
  sheet.node_content = std::move(plain);
  sheet.content_size = {w, h};
  // The plain sprite is inserted only to be exchanged at once: recreate_node removes it and
  // returns a progress sprite with its content and size.
  const NodeHandle sheet_handle = recreate_node(game, insert_node(game.nodes, std::move(sheet)));
  set_position(game, sheet_handle, {w / 2.0f, h / 2.0f});
  // 109 covers the title text at 100 but stays below the raised menu at 110, so the tapped button
  // remains in view.
  add_child(game.nodes, title_scene(game).layer, sheet_handle, -1, 109);
  std::vector<Action> steps;
  steps.push_back(make_progress_to(0.5f, 0.0f, 100.0f));
  steps.push_back(make_call(request_target_with_fade(target)));
  run_action(game.nodes, sheet_handle, make_sequence(std::move(steps)));
}

// Switches on the scene's own flag, not on the volumes. The button gets the new text at once,
// while a copy of the old text lets its last word fall away.
void on_sound_toggle(Game& game, NodeHandle) {
  const auto found = find_title_button(game, kSoundTag);
  if (!found) return;
  const NodeHandle button = found->second;
  TitleScene& title = title_scene(game);
  const bool was_on = title.sound_on;
  title.sound_on = !was_on;
  // Both volumes get the same value, so switching on always gives 0.5, whatever level was set
  // before.
  const double volume = was_on ? 0.0 : 0.5;
  set_setting(game.save_store, "effect_volume", SaveValue::of_number(volume));
  set_setting(game.save_store, "sound_volume", SaveValue::of_number(volume));
  apply_game_volume_settings(game);

  const std::string_view old_text = was_on ? kSoundOnText : kSoundOffText;
  // Played after the volumes are applied, so the effect is heard at the new level; switching off
  // stays silent.
  if (!was_on) play_effect(game, "seogg/se01.ogg");
  std::optional<NodeHandle> label;
  if (const Node* b = game.nodes.resolve(button); b && !b->children.empty()) label = b->children.front();
  if (label) set_label_text(game.nodes, *label, was_on ? kSoundOffText : kSoundOnText);
  const Size2 size = label ? content_size_of(game, *label) : Size2{};
  // The two texts differ in width, so the size and the middle are worked out again to keep the
  // lower-left corner at (30, 60): a width of 200 puts the middle at x = 130.
  if (Node* b = game.nodes.resolve(button)) {
    b->content_size = size;
    b->position = {30.0f + size.width / 2.0f, 60.0f + size.height / 2.0f};
  }

  const NodeHandle copy = make_bitmap_label(game.nodes, *game.assets, old_text, kButtonFont, TextAlignment::Right);
  set_color(game.nodes, copy, Color3{16, 16, 16});
  // The whole copy starts invisible; only the letters that fall are made visible below.
  set_opacity(game.nodes, copy, 0);
  const Size2 copy_size = content_size_of(game, copy);
  set_position(game, copy, {30.0f + copy_size.width / 2.0f, 60.0f + copy_size.height / 2.0f});
  const NodeHandle layer = title_scene(game).layer;
  // Removing the earlier copy first keeps at most one under the layer, even with quick taps.
  if (const std::optional<NodeHandle> earlier = child_by_tag(game.nodes, layer, kFallingTextTag)) {
    remove_node_tree(game.nodes, *earlier);
  }
  add_child(game.nodes, layer, copy, kFallingTextTag, 1000);

  const std::size_t colon = old_text.find(':');
  // The child handles are copied, so the loop does not depend on the label's own list while its
  // glyphs are being changed.
  const std::vector<NodeHandle> glyphs =
      game.nodes.resolve(copy) ? game.nodes.resolve(copy)->children : std::vector<NodeHandle>{};
  for (const NodeHandle glyph : glyphs) {
    const Node* g = game.nodes.resolve(glyph);
    if (g == nullptr) continue;
    // The colon is at index 5 in both texts, so glyphs 0 to 5 stay hidden and only ON or OFF
    // falls.
    if (colon != std::string_view::npos && !(g->tag > static_cast<std::int32_t>(colon))) continue;
    const float x = g->position.x;
    set_opacity(game.nodes, glyph, 255);
    // One draw for each falling letter, two for ON and three for OFF, giving a turn from 0 up to
    // 40.
    const float turn = unit_draw(game) * 40.0f;
    std::vector<Action> parts;
    // The letter's own x is added to the shift, so letters further right travel further and the
    // word spreads as it falls.
    parts.push_back(make_move_by(0.666f, {x + 30.0f, -100.0f}));
    parts.push_back(make_rotate_by(0.666f, turn));
    parts.push_back(make_scale_to(0.666f, {1.25f, 1.25f}));
    run_action(game.nodes, glyph, make_spawn(std::move(parts)));
  }
}

}  // namespace q
