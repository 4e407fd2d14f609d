/*
 * Plays a replay stage by stage: the driver ticks the run, hashes the game after each tick, and
 * schedules pointer, key and pad events for ticks still to come. A stage waits on a predicate over
 * the game, and the free functions further down are such predicates. Ticking goes through step, so
 * each tick played here adds one hash; finish comes last, since it copies the script and the save
 * values as they stand then.
 */
#include "determinism/staged_play.hpp"

#include "determinism/recorded_tap.hpp"
#include "game/gallery/state.hpp"
#include "game/play/state.hpp"
#include "game/play/tags.hpp"
#include "game/scene_switch.hpp"
#include "game/title/state.hpp"
#include "node/node_arena.hpp"

namespace q::determinism {

namespace {

// Null when the meter has no child with that tag or its handle no longer resolves, so callers test
// the result first.
const Node* meter_part(Game& g, std::int32_t tag) {
  const auto part = child_by_tag(g.nodes, play_scene(g).launch_meter, tag);
  return part ? g.nodes.resolve(*part) : nullptr;
}

}  // namespace

void Driver::step() {
  run_.tick();
  record_.hashes.push_back(hash_game_state(run_.game()));
  if (after_step_) after_step_(run_.game());
}

// With a limit of 3 the state is looked at four times with three ticks between; the fourth miss
// returns false, with no stage recorded and no input given.
bool Driver::play(const Stage& s) {
  for (int i = 0; i < s.delay; ++i) step();
  int waited = 0;
  while (!s.ready(run_.game())) {
    if (++waited > s.limit) return false;
    step();
  }
  // The tick noted is the one on which the state was seen, before the settle ticks.
  record_.stages.emplace_back(s.name, run_.ticks());
  for (int i = 0; i < s.settle; ++i) step();
  if (s.act) s.act();
  return true;
}

void Driver::play_all(std::span<const Stage> stages) {
  for (const Stage& s : stages) {
    if (!play(s)) break;
  }
}

void Driver::finish(int ticks) {
  for (int i = 0; i < ticks; ++i) step();
  record_.script = run_.script();
  record_.save_values = run_.game().save_store.values;
  record_.quit_requests = run_.quit_requests();
}

void Driver::pointer(int tick, ReplayEventKind kind, Vec2 p) {
  ReplayEvent e;
  e.tick = tick;
  e.kind = kind;
  e.point = p;
  add(e);
}

void Driver::tap(Vec2 p, int held) {
  for (const ReplayEvent& e : tap_events(run_.ticks(), p, held)) add(e);
}

// From tick 100 with 8 steps: the press on 101, moves on 102 to 109, the release on 110. The last
// move has k = 1 and so already reaches the end point.
void Driver::drag(Vec2 from, Vec2 to, int steps) {
  const int t = next();
  pointer(t, ReplayEventKind::PointerPress, from);
  for (int i = 1; i <= steps; ++i) {
    const float k = static_cast<float>(i) / static_cast<float>(steps);
    pointer(t + i, ReplayEventKind::PointerMove, Vec2{from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k});
  }
  pointer(t + steps + 1, ReplayEventKind::PointerRelease, to);
}

void Driver::key(Key k) {
  ReplayEvent e;
  e.tick = next();
  e.kind = ReplayEventKind::KeyDown;
  e.key = k;
  add(e);
  e.tick += 1;
  e.kind = ReplayEventKind::KeyUp;
  add(e);
}

void Driver::pad(std::int32_t buttons, int held) {
  ReplayEvent e;
  e.tick = next();
  e.kind = ReplayEventKind::Pad;
  e.pad = {buttons, 0, 0};
  add(e);
  // A `held` of 0 would put both events on the same tick.
  e.tick += held;
  e.pad = {0, 0, 0};
  add(e);
}

bool in(Game& g, Scene s) {
  return !g.transition && !g.pending_switch && scene_kind(g) == s;
}

bool title_menu_up(Game& g) {
  return in(g, Scene::Title) && title_scene(g).intro_done && title_scene(g).state == TitlePhase::MainMenu;
}

bool grid_up(Game& g) {
  return in(g, Scene::Gallery) && gallery_scene(g).back_enabled;
}

// Cell 8 is column 2 of row 1, so (108, 222); y falls from row to row.
Vec2 grid_cell(std::int32_t i) {
  return Vec2{36.0f + 36.0f * static_cast<float>(i % 6), 258.0f - 36.0f * static_cast<float>(i / 6)};
}

bool box_typed(Game& g) {
  if (!in(g, Scene::Run) || !play_scene(g).tutorial) return false;
  const auto& box = play_scene(g).tutorial->message_box;
  if (!box || !box->finished) return false;
  const Node* container = g.nodes.resolve(box->container);
  return container && container->visible;
}

bool typed_at(Game& g, std::uint8_t step, std::int32_t sub_step) {
  return box_typed(g) && play_scene(g).tutorial->step == step && play_scene(g).tutorial->sub_step == sub_step;
}

bool lesson_flying(Game& g, std::uint8_t step, std::int32_t sub_step) {
  if (!in(g, Scene::Run) || !play_scene(g).tutorial) return false;
  const play::Tutorial& t = *play_scene(g).tutorial;
  return t.step == step && t.sub_step == sub_step && !t.hold;
}

// The rotation is negated before the comparison: -45 counts as 45 degrees.
bool arrow_near_45(Game& g) {
  if (!in(g, Scene::Run) || !play_scene(g).tutorial || play_scene(g).tutorial->step != 2) return false;
  const Node* arrow = meter_part(g, play::kTagMeterArrow);
  return arrow && -arrow->rotation.x >= 40.0f && -arrow->rotation.x <= 50.0f;
}

bool power_near_full(Game& g) {
  if (!in(g, Scene::Run) || !play_scene(g).release_gate) return false;
  const Node* bar = meter_part(g, play::kTagMeterPowerBar);
  return bar && bar->scale.x >= 0.9f;
}

}  // namespace q::determinism
