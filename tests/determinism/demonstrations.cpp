#include "determinism/demonstrations.hpp"

#include <algorithm>
#include <optional>
#include <string_view>

#include "game/gallery/state.hpp"
#include "game/scene_switch.hpp"
#include "kit/demonstration_page.hpp"
#include "node/node_arena.hpp"

namespace q::determinism {

namespace {

// The demonstration shown over the current run; none outside a run.
const play::Demonstration* shown_demonstration(Game& g) {
  if (scene_kind(g) != Scene::Run) return nullptr;
  const auto& demonstration = play_scene(g).demonstration;
  return demonstration ? &*demonstration : nullptr;
}

// Follows the demonstrations step by step: one opens in the first step in
// which its flight runs unfrozen with no freeze asked for, and closes in the
// step in which the flight freezes.
class Watcher {
 public:
  explicit Watcher(std::vector<DemonstrationSeen>& seen) : seen_(seen) {}

  void after_step(Game& g) {
    const play::Demonstration* d = shown_demonstration(g);
    if (!d) {
      open_.reset();
      return;
    }
    const play::PlayScene& run = play_scene(g);
    if (!open_ && !d->frozen && !d->freeze_requested) {
      DemonstrationSeen s;
      s.requested_name = run.demonstration_name.value_or("-");
      s.name = d->name;
      s.page = g.scene.page_over_run ? g.scene.page_over_run->content_id : -1;
      s.duration = d->duration;
      s.start_distance = run.distance;
      open_ = std::move(s);
      last_timer_ = 0.0f;
      aerial_due_ = false;
    }
    if (!open_) return;
    DemonstrationSeen& s = *open_;
    if (d->timer != last_timer_) ++s.timed_steps;
    last_timer_ = d->timer;
    s.ready_seen = s.ready_seen || run.play_state.kind == play::PlayStateKind::Ready;
    if (aerial_due_ && !d->aerial_pending) s.aerial_crash = true;
    aerial_due_ = d->aerial_pending;
    for (const play::CastMember& m : run.cast) {
      if (!m.active) continue;
      const auto at = std::find(s.members.begin(), s.members.end(), m.id);
      if (at == s.members.end()) {
        s.members.push_back(m.id);
        s.reactions.push_back(m.state);
      } else if (play::CastState& first = s.reactions[static_cast<std::size_t>(at - s.members.begin())];
                 first == play::CastState::Pending) {
        first = m.state;
      }
    }
    if (!s.special_mode && run.mode_gauge > 0.0f) s.special_mode = run.special_mode;
    s.end_distance = run.distance;
    if (d->frozen) {
      s.timer = d->timer;
      seen_.push_back(std::move(s));
      open_.reset();
    }
  }

 private:
  std::vector<DemonstrationSeen>& seen_;
  std::optional<DemonstrationSeen> open_;
  float last_timer_ = 0.0f;
  bool aerial_due_ = false;
};

// The column of the page of that content offers its buttons: the flight
// frozen, the column in place and answering.
bool offered(Game& g, std::int32_t content) {
  const play::Demonstration* d = in(g, Scene::Run) ? shown_demonstration(g) : nullptr;
  if (!d || !d->frozen || !g.scene.page_over_run || g.scene.page_over_run->content_id != content) return false;
  const Node* menu = g.nodes.resolve(d->menu);
  const auto* content_of_menu = menu ? std::get_if<MenuContent>(&menu->node_content) : nullptr;
  return content_of_menu && content_of_menu->enabled && menu->position == Vec2{0.0f, 0.0f};
}

// The buttons of a character's column, as the player reads them.
std::vector<std::string_view> button_labels(std::string_view name) {
  if (name == "Tavisa") return {"AERIAL", "CRASH", "CFF"};
  if (name == "Youko") return {"NORMAL", "BLOCK"};
  if (name == "Mens") return {"RABA", "TOMOKI"};
  return {"NORMAL", "SPECIAL"};
}

}  // namespace

ReplaySetup demonstrations_setup() {
  ReplaySetup setup;
  setup.seed = "31415";
  std::string cache = "0:";
  for (const kit::DemonstrationContent& c : kit::kDemonstrationContents) {
    cache += (cache.size() > 2 ? ",ACH" : "ACH") + std::to_string(c.id);
  }
  setup.save_values["achievement_cache"] = SaveValue::of_string(cache);
  return setup;
}

DemonstrationsRecord play_demonstrations() {
  DemonstrationsRecord record;
  ReplayRun run(demonstrations_setup());
  Watcher watcher(record.seen);
  Driver d(run, record, [&watcher](Game& g) { watcher.after_step(g); });
  const Vec2 gallery_button{50.0f, 146.0f};
  const Vec2 thumbnail{400.44446f, 180.0f};
  const Vec2 back{55.0f, 27.0f};
  const Vec2 controls_tap{kit::kDemonstrationTap[0], kit::kDemonstrationTap[1]};
  const auto always = [](Game&) { return true; };
  // Demonstrations ended so far, as the stages are laid out.
  std::size_t ended = 0;

  std::vector<Stage> stages;
  stages.push_back({"title", 2, title_menu_up, [&] { d.tap(gallery_button); }});
  for (std::size_t page = 0; page < kit::kDemonstrationContents.size(); ++page) {
    const std::int32_t content = kit::kDemonstrationContents[page].id;
    const std::string name = kit::kDemonstrationContents[page].name;
    stages.push_back({"grid before " + name, 2, grid_up, [&d, content] { d.tap(grid_cell(content)); }});
    stages.push_back({name + " selected", 2,
                      [content](Game& g) { return in(g, Scene::Gallery) && gallery_scene(g).selected == content; },
                      [&d, thumbnail] { d.tap(thumbnail); }});
    // The column offered once `n` demonstrations have ended in all.
    const auto offered_after = [content, &record](std::size_t n) {
      return [content, n, &record](Game& g) { return record.seen.size() == n && offered(g, content); };
    };
    // Each button once the one before has ended, the first while the column
    // is offered for the first time.
    const std::vector<std::string_view> labels = button_labels(name);
    std::string last = name + " offered";
    for (std::size_t b = 0; b < labels.size(); ++b) {
      const Vec2 button{75.0f, 263.0f - 40.0f * static_cast<float>(b)};
      stages.push_back({last, 2, offered_after(ended), [&d, button] { d.tap(button); }});
      ++ended;
      last = name + " " + std::string(labels[b]) + " ended";
    }
    // Every other page is left by the back action, the rest by BACK once a
    // tap on the run has brought the slid away controls back.
    if (page % 2 == 1) {
      stages.push_back({last, 2, offered_after(ended), [&d] { d.key(Key::Escape); }});
    } else {
      stages.push_back({last, 2, offered_after(ended), [&d, controls_tap] { d.tap(controls_tap); }});
      stages.push_back({name + " controls", 36, always, [&d, back] { d.tap(back); }});
    }
  }
  stages.push_back({"grid at the end", 2, grid_up, [&d, back] { d.tap(back); }});
  stages.push_back({"title at the end", 2, title_menu_up, {}});

  d.play_all(stages);
  d.finish(0);
  return record;
}

}  // namespace q::determinism
