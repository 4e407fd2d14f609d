#include "determinism/sitting.hpp"

#include <algorithm>
#include <functional>

#include "determinism/staged_play.hpp"

#include "game/gallery/state.hpp"
#include "game/input_state.hpp"
#include "game/options/state.hpp"
#include "game/play/state.hpp"
#include "game/scene_switch.hpp"
#include "game/title/state.hpp"
#include "node/node_arena.hpp"
#include "platform/gamepad.hpp"
#include "ui/focus_geometry.hpp"

namespace q::determinism {

namespace {

constexpr float W = kLogicalWidth;

// The music has come back from its end to its loop point: its read position
// went down since the tick before.
std::function<bool(Game&)> music_looped() {
  return [last = -1.0](Game& g) mutable {
    for (const Voice& v : g.audio.mixer->voices()) {
      if (!v.is_music) continue;
      const bool back = v.source_position < last;
      last = v.source_position;
      return back;
    }
    last = -1.0;
    return false;
  };
}

bool run_in(Game& g, play::PlayStateKind kind) {
  return in(g, Scene::Run) && !play_scene(g).tutorial && play_scene(g).play_state.kind == kind;
}

Vec2 result_item(Game& g, std::int32_t tag) {
  const auto item = child_by_tag(g.nodes, play_scene(g).pause_menu, tag);
  return item ? node_center(g.nodes, *item) : Vec2{};
}

bool page_of(Game& g, std::int32_t id) {
  return in(g, Scene::GalleryPage) && gallery_page_scene(g).content_id == id;
}

// A gallery page of the content, built and shown (an animation's page over
// its demonstration run).
bool page_shown(Game& g, std::int32_t id) {
  if (page_of(g, id)) return true;
  if (!in(g, Scene::Run) || !g.scene.page_over_run || g.scene.page_over_run->content_id != id) return false;
  return play_scene(g).demonstration.has_value();
}

// The title's menu is built and its letters are still flying in.
bool title_intro_running(Game& g) {
  return in(g, Scene::Title) && title_scene(g).state == TitlePhase::MainMenu && !title_scene(g).intro_done;
}

// The sound switch shows `on` and the falling copy of its old word has
// come to rest.
bool sound_switched(Game& g, bool on) {
  if (!title_menu_up(g) || title_scene(g).sound_on != on) return false;
  const auto copy = child_by_tag(g.nodes, title_scene(g).layer, kFallingTextTag);
  const Node* n = copy ? g.nodes.resolve(*copy) : nullptr;
  if (!n) return false;
  return std::none_of(n->children.begin(), n->children.end(), [&](NodeHandle glyph) {
    const Node* m = g.nodes.resolve(glyph);
    return m && !m->actions.empty();
  });
}

// The options are loaded and the skin list stands still.
bool skin_list_at_rest(Game& g) {
  if (!in(g, Scene::Options) || option_scene(g).loading || option_scene(g).coasting) return false;
  const Node* list = g.nodes.resolve(option_scene(g).skin_list);
  return list && list->actions.empty();
}

}  // namespace

ReplaySetup sitting_setup() {
  ReplaySetup setup;
  setup.seed = "20240";
  // Contents 3 (music), 1, 2 (an animation) and 4 (voices) earned in an
  // earlier sitting.
  setup.save_values["achievement_cache"] = SaveValue::of_string("0:ACH3,ACH1,ACH2,ACH4");
  return setup;
}

SittingRecord play_sitting() {
  SittingRecord record;
  ReplayRun run(sitting_setup());
  Driver d(run, record);
  Game& g = run.game();
  const auto always = [](Game&) { return true; };
  const Vec2 lesson_tap{200.0f, 150.0f};
  const Vec2 launch_point{100.0f, 250.0f};
  const Vec2 back{55.0f, 27.0f};
  const Vec2 thumbnail{400.44446f, 180.0f};
  const Vec2 gallery_button{50.0f, 146.0f};
  const Vec2 sound_button{50.0f, 66.0f};
  // A quick swipe to the left, clear of every page's buttons: the next page.
  const Vec2 swipe_from{300.0f, 145.0f};
  const Vec2 swipe_to{60.0f, 145.0f};
  const Stage stages[] = {
      // The first start: START leads into the tutorial.
      {"title", 30, title_menu_up,
       [&] {
         d.tap({50.0f, 186.0f});
       }},
      {"lesson text 1", 30, box_typed, [&] { d.tap(lesson_tap); }},
      {"lesson text 2", 30, box_typed, [&] { d.tap(lesson_tap); }},
      {"lesson text 3", 30, box_typed, [&] { d.tap(lesson_tap); }},
      {"practice launch", 60, always, [&] { d.tap(lesson_tap); }},
      {"verdict", 30, box_typed,
       [&] {
         d.tap({W - 60.0f, 20.0f});
       }},
      {"farewell 1", 30, box_typed, [&] { d.tap(lesson_tap); }},
      {"farewell 2", 30, box_typed, [&] { d.tap(lesson_tap); }},
      // The first run: START of the pad pauses, P resumes, a pointer launch.
      {"first run", 40, [](Game& x) { return run_in(x, play::PlayStateKind::Start); }, [&] { d.pad(kPadStart, 3); }},
      {"paused", 30, [](Game& x) { return run_in(x, play::PlayStateKind::Pause); }, [&] { d.key(Key::P); }},
      {"resumed", 20, [](Game& x) { return run_in(x, play::PlayStateKind::Start); }, [&] { d.tap(launch_point, 25); }},
      {"first result", 60, [](Game& x) { return run_in(x, play::PlayStateKind::Result); },
       [&] { d.tap(result_item(g, 2)); }, 60, 20000},
      // AGAIN: the second run, launched with the pad's A; QUIT.
      {"second run", 40, [](Game& x) { return run_in(x, play::PlayStateKind::Start); }, [&] { d.pad(kPadA, 25); }},
      {"second result", 60, [](Game& x) { return run_in(x, play::PlayStateKind::Result); },
       [&] { d.tap(result_item(g, 3)); }, 60, 20000},
      // The gallery entered while no music plays: GALLERY while the title's
      // letters still fly in after the run, before the title music starts.
      {"title's intro after the runs, no music", 0,
       [](Game& x) { return title_intro_running(x) && !is_music_playing(x.audio); }, [&] { d.tap(gallery_button); }},
      {"grid without music", 30, grid_up, {}},
      // The gallery's music starts at the entry; the grid stays until it has
      // played to its end and come back to its loop point.
      {"grid after the music's loop", 0, music_looped(), [&] { d.tap(grid_cell(0)); }, 0, 1200},
      {"thumbnail 0 without music", 30, always, [&] { d.tap(thumbnail); }},
      // A page of each kind, turned by a swipe to the next earned content:
      // a picture, type 1 (the sky picture), an animation, music and voices,
      // where Voice 1 plays.
      {"picture page 0", 0, [](Game& x) { return page_shown(x, 0); }, [&] { d.drag(swipe_from, swipe_to); }},
      {"sky page 1", 0, [](Game& x) { return page_shown(x, 1); }, [&] { d.drag(swipe_from, swipe_to); }},
      {"animation page 2", 0, [](Game& x) { return page_shown(x, 2); }, [&] { d.drag(swipe_from, swipe_to); }},
      {"music page 3", 0, [](Game& x) { return page_shown(x, 3); }, [&] { d.drag(swipe_from, swipe_to); }},
      {"voice page 4", 0, [](Game& x) { return page_shown(x, 4); },
       [&] {
         d.tap({W - 200.0f, 220.0f});
       }},
      {"voice 1", 30, always, [&] { d.tap(back); }},
      {"grid after the pages", 30, grid_up, [&] { d.tap(back); }},
      // The sound switch off and on again, each time until the old word has
      // fallen away.
      {"title after the gallery", 0, title_menu_up, [&] { d.tap(sound_button); }},
      {"sound off", 0, [](Game& x) { return sound_switched(x, false); }, [&] { d.tap(sound_button); }},
      {"sound on", 0, [](Game& x) { return sound_switched(x, true); }, {}},
      // The options: the music slider to 0.8, last_summer, speedometer choice
      // 1, the effect slider to 0.2, the skin list flung, BACK.
      {"title after the runs", 30, title_menu_up,
       [&] {
         d.tap({40.0f, 106.0f});
       }},
      {"options", 30, [](Game& x) { return in(x, Scene::Options) && !option_scene(x).loading; },
       [&] {
         d.drag({W - 230.0f + 75.0f, 140.0f}, {W - 230.0f + 120.0f, 140.0f});
       }},
      // last_summer's picture, left of the current firework_show's.
      {"skin", 20, always,
       [&] {
         d.tap({95.0f, 220.0f});
       }},
      {"skin loaded", 20, [](Game& x) { return in(x, Scene::Options) && !option_scene(x).loading; },
       [&] {
         d.tap({95.0f, 80.0f});
       }},
      {"speedometer dialog", 30, [](Game& x) { return x.modal_menu.has_value(); },
       [&] {
         d.tap({W / 2.0f, 151.0f});
       }},
      // The effect slider from 0.5 down by 45 of its 150 units to 0.2.
      {"dialog closed", 30, [](Game& x) { return !x.modal_menu; },
       [&] {
         d.drag({W - 230.0f + 75.0f, 85.0f}, {W - 230.0f + 30.0f, 85.0f});
       }},
      // The skin list flung right from the chosen skin's picture: it coasts
      // to its bound and springs back. Then BACK.
      {"effect slider", 12, always,
       [&] {
         d.drag({180.0f, 220.0f}, {330.0f, 220.0f});
       }},
      {"skin list at rest", 10, skin_list_at_rest, [&] { d.tap(back); }},
      // The gallery: content 0's picture page, content 3's music page and PLAY.
      {"title after the options", 30, title_menu_up,
       [&] {
         d.tap({50.0f, 146.0f});
       }},
      {"grid", 30, grid_up, [&] { d.tap(grid_cell(0)); }},
      {"thumbnail 0", 30, always, [&] { d.tap(thumbnail); }},
      // Once the controls have slid away a tap brings them back, then BACK.
      {"picture page", 200, [](Game& x) { return page_of(x, 0); },
       [&] {
         d.tap({300.0f, 200.0f});
       }},
      {"picture page's controls", 36, always, [&] { d.tap(back); }},
      {"grid again", 30, grid_up, [&] { d.tap(grid_cell(3)); }},
      {"thumbnail 3", 30, always, [&] { d.tap(thumbnail); }},
      {"music page", 60, [](Game& x) { return page_of(x, 3); },
       [&] {
         d.tap({W - 130.0f, 80.0f});
       }},
      {"music playing", 200, always,
       [&] {
         d.tap({300.0f, 200.0f});
       }},
      {"music page's controls", 36, always, [&] { d.tap(back); }},
      {"grid last", 30, grid_up, [&] { d.tap(back); }},
      // The pads' quit chord: START held, BACK with it.
      {"title at the end", 30, title_menu_up, [&] { d.pad(kPadStart | kPadBack, 3); }},
      {"quit", 0, [&](Game&) { return run.quit_requests() > 0; }, {}},
  };
  d.play_all(stages);
  // A few ticks more: the chord is not repeated while it is held.
  d.finish(10);
  return record;
}

}  // namespace q::determinism
