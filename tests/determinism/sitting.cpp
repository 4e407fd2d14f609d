#include "determinism/sitting.hpp"

#include <functional>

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

// One stage: wait `delay` ticks, then until `ready` holds (at most `limit`
// ticks), then `settle` ticks more, then give the input.
struct Stage {
  const char* name;
  int delay;
  std::function<bool(Game&)> ready;
  std::function<void()> act;
  int settle = 0;
  int limit = 3000;
};

class Driver {
 public:
  explicit Driver(ReplayRun& run, SittingRecord& record) : run_(run), record_(record) {}

  void step() {
    run_.tick();
    record_.hashes.push_back(hash_game_state(run_.game()));
  }

  // False when the stage did not come in time.
  bool play(const Stage& s) {
    for (int i = 0; i < s.delay; ++i) step();
    int waited = 0;
    while (!s.ready(run_.game())) {
      if (++waited > s.limit) return false;
      step();
    }
    record_.stages.emplace_back(s.name, run_.ticks());
    for (int i = 0; i < s.settle; ++i) step();
    if (s.act) s.act();
    return true;
  }

  int next() const { return run_.ticks() + 1; }

  void add(ReplayEvent e) { run_.add_event(e); }

  void pointer(int tick, ReplayEventKind kind, Vec2 p) {
    ReplayEvent e;
    e.tick = tick;
    e.kind = kind;
    e.point = p;
    add(e);
  }
  // A press on one tick, the release `held` ticks later.
  void tap(Vec2 p, int held = 1) {
    const int t = next();
    pointer(t, ReplayEventKind::PointerPress, p);
    pointer(t + held, ReplayEventKind::PointerRelease, p);
  }
  void drag(Vec2 from, Vec2 to, int steps = 8) {
    const int t = next();
    pointer(t, ReplayEventKind::PointerPress, from);
    for (int i = 1; i <= steps; ++i) {
      const float k = static_cast<float>(i) / static_cast<float>(steps);
      pointer(t + i, ReplayEventKind::PointerMove, Vec2{from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
    }
    pointer(t + steps + 1, ReplayEventKind::PointerRelease, to);
  }
  void key(Key k) {
    ReplayEvent e;
    e.tick = next();
    e.kind = ReplayEventKind::KeyDown;
    e.key = k;
    add(e);
    e.tick += 1;
    e.kind = ReplayEventKind::KeyUp;
    add(e);
  }
  // The buttons held from the next tick for `held` ticks, then none.
  void pad(std::int32_t buttons, int held) {
    ReplayEvent e;
    e.tick = next();
    e.kind = ReplayEventKind::Pad;
    e.pad = {buttons, 0, 0};
    add(e);
    e.tick += held;
    e.pad = {0, 0, 0};
    add(e);
  }

 private:
  ReplayRun& run_;
  SittingRecord& record_;
};

bool in(Game& g, Scene s) {
  return !g.transition && !g.pending_switch && scene_kind(g) == s;
}

bool title_menu_up(Game& g) {
  return in(g, Scene::Title) && title_scene(g).intro_done && title_scene(g).state == TitlePhase::MainMenu;
}

bool run_in(Game& g, play::PlayStateKind kind) {
  return in(g, Scene::Run) && !play_scene(g).tutorial && play_scene(g).play_state.kind == kind;
}

// The tutorial's message box shows its whole text.
bool box_typed(Game& g) {
  if (!in(g, Scene::Run) || !play_scene(g).tutorial) return false;
  const auto& box = play_scene(g).tutorial->message_box;
  if (!box || !box->finished) return false;
  const Node* container = g.nodes.resolve(box->container);
  return container && container->visible;
}

Vec2 result_item(Game& g, std::int32_t tag) {
  const auto item = child_by_tag(g.nodes, play_scene(g).pause_menu, tag);
  return item ? node_center(g.nodes, *item) : Vec2{};
}

bool page_of(Game& g, std::int32_t id) {
  return in(g, Scene::GalleryPage) && gallery_page_scene(g).content_id == id;
}

bool grid_up(Game& g) {
  return in(g, Scene::Gallery) && gallery_scene(g).back_enabled;
}

}  // namespace

ReplaySetup sitting_setup() {
  ReplaySetup setup;
  setup.seed = "20240";
  // Content 3 (music) earned in an earlier sitting.
  setup.save_values["achievement_cache"] = SaveValue::of_string("0:ACH3");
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
  const auto cell = [](int i) {
    return Vec2{36.0f + 36.0f * static_cast<float>(i % 6), 258.0f - 36.0f * static_cast<float>(i / 6)};
  };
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
      // The options: the music slider to 0.8, last_summer, speedometer choice 1, BACK.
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
      {"dialog closed", 30, [](Game& x) { return !x.modal_menu; }, [&] { d.tap(back); }},
      // The gallery: content 0's picture page, content 3's music page and PLAY.
      {"title after the options", 30, title_menu_up,
       [&] {
         d.tap({50.0f, 146.0f});
       }},
      {"grid", 30, grid_up, [&] { d.tap(cell(0)); }},
      {"thumbnail 0", 30, always, [&] { d.tap(thumbnail); }},
      // Once the controls have slid away a tap brings them back, then BACK.
      {"picture page", 200, [](Game& x) { return page_of(x, 0); },
       [&] {
         d.tap({300.0f, 200.0f});
       }},
      {"picture page's controls", 36, always, [&] { d.tap(back); }},
      {"grid again", 30, grid_up, [&] { d.tap(cell(3)); }},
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
  for (const Stage& s : stages) {
    if (!d.play(s)) break;
  }
  // A few ticks more: the chord is not repeated while it is held.
  for (int i = 0; i < 10; ++i) d.step();
  record.script = run.script();
  record.save_values = g.save_store.values;
  record.quit_requests = run.quit_requests();
  return record;
}

}  // namespace q::determinism
