#include "determinism/special_runs.hpp"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>

#include "data/save_store.hpp"
#include "determinism/recorded_tap.hpp"
#include "determinism/staged_play.hpp"
#include "game/play/cast.hpp"
#include "game/play/state.hpp"
#include "game/play/tags.hpp"
#include "game/scene_switch.hpp"
#include "node/node_arena.hpp"
#include "ui/focus_geometry.hpp"

namespace q::determinism {

namespace {

using play::PlayScene;
using play::PlayStateKind;
using play::SpecialMode;

constexpr const char* kSeed = "245";
// A point of the run's screen, away from the pause button.
constexpr Vec2 kScreenPoint{100.0f, 250.0f};
// A prompt is answered this many ticks after it shows.
constexpr int kPromptDelay = 12;
// AGAIN is tapped this many ticks after the result (the menu has dropped in
// and answers); the record ends as long after the last one.
constexpr int kResultTicks = 40;
constexpr int kMostTicksPerRun = 20000;

// One run's input. The numbers were found by trying launches and aerial
// crashes until the run met the girl whose mode it shows at the right place.
struct RunPlan {
  const char* name;
  // The girl whose CFF starts her mode in this run; none for the ordinary
  // run.
  std::optional<SpecialMode> mode;
  // The press this many ticks into the launch meter (the arrow's angle),
  // the release this many ticks later (the bar's power).
  int press;
  int hold;
  // Flight ticks, counted from its first tick, at which a tap performs
  // an aerial crash when one is available then.
  std::vector<int> aerial_crashes;
  // A tap as soon as an aerial crash is available in kiri's mode.
  bool crash_into_kiri_mode = false;
};

const std::vector<RunPlan>& run_plans() {
  static const std::vector<RunPlan> plans = {
      {"ordinary run", std::nullopt, 51, 51, {}},
      {"kiri's run", SpecialMode::Kiri, 34, 16, {}, true},
      {"miki's run", SpecialMode::Miki, 25, 14, {39, 509, 635, 762}},
      {"misato's run", SpecialMode::Misato, 17, 2, {39, 325, 492, 639, 766, 1022, 1302, 1554, 1956}},
      {"touko's run", SpecialMode::Touko, 7, 26, {37, 251, 476, 662, 972, 1335, 1589, 2368, 2783, 3169, 3970, 4319}},
  };
  return plans;
}

const char* girl(SpecialMode mode) {
  switch (mode) {
    case SpecialMode::Misato:
      return "misato";
    case SpecialMode::Touko:
      return "touko";
    case SpecialMode::Kiri:
      return "kiri";
    default:
      return "miki";
  }
}

std::uint32_t girl_id(SpecialMode mode) {
  switch (mode) {
    case SpecialMode::Misato:
      return play::kIdMisato;
    case SpecialMode::Touko:
      return play::kIdTouko;
    case SpecialMode::Kiri:
      return play::kIdKiri;
    default:
      return play::kIdMiki;
  }
}

std::size_t mode_index(SpecialMode mode) {
  return static_cast<std::size_t>(mode);
}

bool child_visible(Game& g, NodeHandle parent, std::int32_t tag) {
  const std::optional<NodeHandle> c = child_by_tag(g.nodes, parent, tag);
  const Node* n = c ? g.nodes.resolve(*c) : nullptr;
  return n && n->visible;
}

bool on_ground(const PlayScene& r) {
  return r.play_state.kind == PlayStateKind::Flight && r.height == 0.0f && r.velocity.y > 0.0f;
}

// What the player knows of the run it plays.
struct RunProgress {
  int started = 0;
  int result_tick = 0;
  int meter_ticks = 0;
  int prompt_ticks = 0;
  int flight_ticks = 0;
  bool launched = false;
  bool crashed_into_kiri_mode = false;
  SpecialRunSeen seen;
  // The last tick's flight, to see what changed.
  bool was_on_ground = false;
  SpecialMode last_mode = SpecialMode::None;
  float last_gauge = 0.0f;
  bool last_idle = true;
  std::int32_t last_falling_left = 3;
};

struct Milestone {
  std::string name;
  std::function<bool(Game&)> reached;
};

class Player {
 public:
  explicit Player(ReplayRun& run, SpecialRunsRecord& record) : run_(run), record_(record) {
    for (std::size_t k = 0; k < run_plans().size(); ++k) add_milestones(k);
  }

  // Plays until the last result has settled or a run takes too long.
  void play() {
    Game& g = run_.game();
    while (plan_ < run_plans().size() && run_.ticks() < progress_.started + kMostTicksPerRun) {
      look(g);
      run_.tick();
      record_.hashes.push_back(hash_game_state(g));
      see(g);
      if (progress_.result_tick > 0 && plan_ + 1 == run_plans().size() &&
          run_.ticks() == progress_.result_tick + kResultTicks)
        break;
    }
  }

 private:
  const RunPlan& plan() const { return run_plans()[plan_]; }

  // A tap from the next tick on.
  void tap(Vec2 at, int hold) {
    const std::array<ReplayEvent, 2> events = tap_events(run_.ticks(), at, hold);
    for (const ReplayEvent& e : events) run_.add_event(e);
    busy_until_ = events[1].tick + 1;
  }

  // The input of the next tick, from the state after the last one.
  void look(Game& g) {
    if (progress_.result_tick > 0) {
      if (run_.ticks() == progress_.result_tick + kResultTicks && plan_ + 1 < run_plans().size()) {
        const std::optional<NodeHandle> again = child_by_tag(g.nodes, play_scene(g).pause_menu, play::kTagPauseAgain);
        tap(again ? node_center(g.nodes, *again) : Vec2{}, 1);
      }
      return;
    }
    if (!in(g, Scene::Run) || run_.ticks() < busy_until_) return;
    const PlayScene& r = play_scene(g);
    if (r.play_state.kind == PlayStateKind::Start && !progress_.launched) {
      if (++progress_.meter_ticks == plan().press) {
        progress_.launched = true;
        tap(kScreenPoint, plan().hold);
      }
      return;
    }
    if (r.play_state.kind != PlayStateKind::Flight) return;
    if (r.tap_window > 0.0f && r.tap_result == play::TapResult::Waiting) {
      if (++progress_.prompt_ticks == kPromptDelay) tap(kScreenPoint, 0);
      return;
    }
    progress_.prompt_ticks = 0;
    if (!r.aerial_crash_available) return;
    const std::vector<int>& ticks = plan().aerial_crashes;
    bool crash = std::find(ticks.begin(), ticks.end(), progress_.flight_ticks) != ticks.end();
    if (plan().crash_into_kiri_mode && !progress_.crashed_into_kiri_mode && r.special_mode == SpecialMode::Kiri) {
      crash = true;
      progress_.crashed_into_kiri_mode = true;
    }
    if (crash) tap(kScreenPoint, 0);
  }

  // Notes what the tick did: the run's milestones, what it went through,
  // and the next run once AGAIN has left this one.
  void see(Game& g) {
    if (progress_.result_tick > 0) {
      if (scene_kind(g) != Scene::Run) {
        next_run();
      } else if (run_.ticks() == progress_.result_tick + kResultTicks) {
        const PlayScene& r = play_scene(g);
        const Node* panel = g.nodes.resolve(r.pause_panel);
        record_.runs.back().result_menu = panel && panel->visible &&
                                          child_visible(g, r.pause_menu, play::kTagPauseAgain) &&
                                          !child_visible(g, r.pause_menu, play::kTagPauseResume);
      }
    } else if (in(g, Scene::Run)) {
      const PlayScene& r = play_scene(g);
      if (r.play_state.kind == PlayStateKind::Result) {
        progress_.result_tick = run_.ticks();
        progress_.seen.distance = r.play_state.distance;
        progress_.seen.mode_at_result = r.special_mode;
        record_.runs.push_back(progress_.seen);
      } else if (r.play_state.kind == PlayStateKind::Flight) {
        ++progress_.flight_ticks;
        see_flight(g, r);
      }
    }
    while (next_milestone_ < milestones_.size() && milestones_[next_milestone_].reached(g)) {
      record_.stages.emplace_back(milestones_[next_milestone_].name, run_.ticks());
      ++next_milestone_;
    }
  }

  void see_flight(Game& g, const PlayScene& r) {
    const SpecialMode mode = r.special_mode;
    const bool running = mode != SpecialMode::None;
    const bool ground = on_ground(r);
    if (running) {
      const std::size_t m = mode_index(mode);
      progress_.seen.modes[m] = true;
      if (ground && !progress_.was_on_ground) ++progress_.seen.ground_contacts[m];
      if (child_visible(g, r.flyer_node, play::kTagFirstCffRing) &&
          child_visible(g, r.effect_layer, play::kTagModeFlash)) {
        progress_.seen.start_effects[m] = true;
      }
      if (mode == SpecialMode::Misato && progress_.last_mode == SpecialMode::Misato &&
          r.mode_gauge < progress_.last_gauge) {
        ++progress_.seen.misato_kicks;
      }
      if (mode == SpecialMode::Kiri && r.cruise) progress_.seen.cruise = true;
      if (mode == SpecialMode::Miki && ground && child_visible(g, r.flyer_node, play::kTagBoostSign)) {
        progress_.seen.bounce_sign = true;
      }
    }
    if (progress_.last_mode == SpecialMode::Touko && mode == SpecialMode::None) progress_.seen.charge_released = true;
    if (progress_.last_idle && !r.aerial_crash_idle) {
      if (r.falling_crashes_left < progress_.last_falling_left) {
        ++progress_.seen.falling_aerial_crashes;
      } else {
        ++progress_.seen.rising_aerial_crashes;
        if (mode == SpecialMode::Kiri) progress_.seen.crash_in_kiri_mode = true;
      }
    }
    progress_.was_on_ground = ground;
    progress_.last_mode = mode;
    progress_.last_gauge = r.mode_gauge;
    progress_.last_idle = r.aerial_crash_idle;
    progress_.last_falling_left = r.falling_crashes_left;
  }

  void next_run() {
    ++plan_;
    progress_ = RunProgress{};
    progress_.started = run_.ticks();
  }

  // The milestones of run k, each reached once the one before it was.
  void add_milestones(std::size_t k) {
    const RunPlan& p = run_plans()[k];
    const std::string run = std::string(p.name) + ": ";
    const auto flying = [this, k](Game& g) -> const PlayScene* {
      if (plan_ != k || !in(g, Scene::Run)) return nullptr;
      const PlayScene& r = play_scene(g);
      return r.play_state.kind == PlayStateKind::Flight ? &r : nullptr;
    };
    add(run + "launch meter", [this, k](Game& g) {
      return plan_ == k && in(g, Scene::Run) && play_scene(g).play_state.kind == PlayStateKind::Start;
    });
    add(run + "flight", [flying](Game& g) { return flying(g) != nullptr; });
    if (p.mode) {
      const SpecialMode mode = *p.mode;
      const std::string who = girl(mode);
      add(run + who + "'s CFF", [flying, mode](Game& g) {
        const PlayScene* r = flying(g);
        if (!r) return false;
        return std::any_of(r->cast.begin(), r->cast.end(), [mode](const play::CastMember& m) {
          return m.id == girl_id(mode) && m.state == play::CastState::CffChance;
        });
      });
      add(run + who + "'s mode with its rings and flash",
          [this, mode](Game&) { return progress_.seen.start_effects[mode_index(mode)]; });
      if (mode == SpecialMode::Kiri) {
        add(run + "rising aerial crash in kiri's mode", [this](Game&) { return progress_.seen.crash_in_kiri_mode; });
        add(run + "kiri's level flight", [this](Game&) { return progress_.seen.cruise; });
      }
      add(run + "ground contact in " + who + "'s mode",
          [this, mode](Game&) { return progress_.seen.ground_contacts[mode_index(mode)] > 0; });
      if (mode == SpecialMode::Miki) {
        add(run + "miki's bounce sign", [this](Game&) { return progress_.seen.bounce_sign; });
      }
      if (mode == SpecialMode::Touko) {
        add(run + "touko's charge released", [this](Game&) { return progress_.seen.charge_released; });
      }
    }
    add(run + "result", [this, k](Game&) { return plan_ == k && progress_.result_tick > 0; });
    if (k + 1 < run_plans().size()) {
      // The run has left for the interlude.
      add(run + "AGAIN", [this, k](Game&) { return plan_ > k; });
    }
  }

  void add(std::string name, std::function<bool(Game&)> reached) {
    milestones_.push_back(Milestone{std::move(name), std::move(reached)});
  }

  ReplayRun& run_;
  SpecialRunsRecord& record_;
  std::vector<Milestone> milestones_;
  std::size_t next_milestone_ = 0;
  std::size_t plan_ = 0;
  int busy_until_ = 0;
  RunProgress progress_;
};

}  // namespace

ReplaySetup special_runs_setup() {
  ReplaySetup setup;
  setup.seed = kSeed;
  setup.save_values = pinned_skin(Skin::WayToSchool);
  setup.save_values["is_first_game"] = SaveValue::of_bool(false);
  setup.script.push_back(first_tick_request(cut_request(SceneTarget{Scene::Run})));
  return setup;
}

SpecialRunsRecord play_special_runs() {
  SpecialRunsRecord record;
  ReplayRun run(special_runs_setup());
  Player player(run, record);
  player.play();
  record.script = run.script();
  record.save_values = run.game().save_store.values;
  record.save_file = save_file_text(run.game().save_store);
  return record;
}

}  // namespace q::determinism
