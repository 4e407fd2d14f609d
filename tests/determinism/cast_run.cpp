/*
 * Plays one run tick by tick and measures it from outside, by comparing the game's state after
 * each tick with the state kept from the one before. Without a given script, a recorder looks at
 * the state before each tick and adds taps to the running replay, keeping a copy that becomes the
 * returned script. Looking has to come before ticking, since a tap is meant for the tick that
 * follows. A given script goes into the setup before the replay is built, and no recorder exists
 * then.
 */
#include "determinism/cast_run.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "data/save_store.hpp"
#include "determinism/recorded_tap.hpp"
#include "game/play/state.hpp"
#include "game/scene_switch.hpp"
#include "game/title/state.hpp"
#include "kit/headless_game.hpp"

namespace q::determinism {

namespace {

// START's label on the title and a point of the run's screen.
constexpr Vec2 kStartButton{50.0f, 186.0f};
constexpr Vec2 kScreenPoint{100.0f, 250.0f};
// The press comes this many ticks into the launch meter and the release
// this many ticks later: 75 degrees at full power.
constexpr int kPressTick = 24;
constexpr int kHoldTicks = 27;
// A prompt is answered this many ticks after it shows.
constexpr int kPromptDelay = 12;
constexpr int kMostAerialCrashes = 3;
// Ticks run after the result came.
constexpr int kSettleTicks = 30;
// Ends a run in which no result comes; result_tick then stays 0.
constexpr int kMostTicks = 20000;

constexpr const char* kCrashStatKeys[] = {"stat_misato_crash", "stat_kiri_crash", "stat_miki_crash",
                                          "stat_touko_crash"};

// Decides the input of the ticks to come from the state after the last
// one.
class Recorder {
 public:
  explicit Recorder(ReplayRun& run) : run_(run) {}

  void look(Game& g) {
    const int now = run_.ticks();
    // Nothing is decided until the last tap's release has been played, so taps never overlap and
    // the counters below stand still meanwhile.
    if (now < busy_until_) return;
    if (scene_kind(g) == Scene::Title) {
      if (!started_ && title_scene(g).intro_done) {
        started_ = true;
        tap(now, kStartButton, 0);
      }
      return;
    }
    if (scene_kind(g) != Scene::Run) return;
    const play::PlayScene& r = play_scene(g);
    if (r.play_state.kind == play::PlayStateKind::Start && !launched_) {
      // The first look at the meter counts as 1, so the press is added on the 24th.
      if (++meter_ticks_ == kPressTick) {
        launched_ = true;
        tap(now, kScreenPoint, kHoldTicks);
      }
      return;
    }
    if (r.play_state.kind != play::PlayStateKind::Flight) return;
    if (r.tap_window > 0.0f && r.tap_result == play::TapResult::Waiting) {
      // Equality gives one tap per prompt: the count may run past 12 while the prompt still waits,
      // and starts again at 0 once none is waiting.
      if (++prompt_ticks_ == kPromptDelay) tap(now, kScreenPoint, 0);
      return;
    }
    prompt_ticks_ = 0;
    if (r.aerial_crash_available && aerial_taps_ < kMostAerialCrashes) {
      ++aerial_taps_;
      tap(now, kScreenPoint, 0);
    }
  }

  const std::vector<ReplayEvent>& script() const { return script_; }

 private:
  // A press on the next tick and its release `hold` ticks after it (at the
  // least one).
  void tap(int now, Vec2 at, int hold) {
    const std::array<ReplayEvent, 2> events = tap_events(now, at, hold);
    for (const ReplayEvent& e : events) {
      run_.add_event(e);
      script_.push_back(e);
    }
    // The second event is the release, so the next decision comes one tick after it.
    busy_until_ = events[1].tick + 1;
  }

  ReplayRun& run_;
  std::vector<ReplayEvent> script_;
  int busy_until_ = 0;
  int meter_ticks_ = 0;
  int prompt_ticks_ = 0;
  int aerial_taps_ = 0;
  bool started_ = false;
  bool launched_ = false;
};

// Adds what the tick made heard to the run's counts.
void listen(const Game& g, CastWholeRun& out) {
  if (is_music_playing(g.audio)) ++out.music_ticks;
  // A running counter, overwritten each tick, so the last tick's value is the one kept.
  out.voices_started = g.audio.next_voice_id;
  const auto* output = dynamic_cast<const kit::SteppedOutput*>(g.audio.output.get());
  // With another kind of output there are no samples to read, and loudest stays as it was.
  if (!output) return;
  for (float sample : output->last_step()) out.loudest = std::max(out.loudest, std::fabs(sample));
}

ReplaySetup cast_run_setup() {
  ReplaySetup setup;
  setup.seed = kCastRunSeed;
  // This replaces the whole set of save values, so single keys have to be set after it.
  setup.save_values = pinned_skin(Skin::WayToSchool);
  setup.save_values["is_first_game"] = SaveValue::of_bool(false);
  return setup;
}

}  // namespace

CastWholeRun play_cast_whole_run(const std::optional<std::vector<ReplayEvent>>& script,
                                 std::vector<std::uint8_t> package, const std::function<void(Game&)>& after_tick) {
  ReplaySetup setup = cast_run_setup();
  if (script) setup.script = *script;
  setup.package = std::move(package);
  ReplayRun run(setup);
  std::optional<Recorder> recorder;
  if (!script) recorder.emplace(run);
  CastWholeRun out;
  std::vector<bool> armed;
  bool crash_idle = false;
  bool prompt_open = false;
  for (int settle = 0; run.ticks() < kMostTicks && settle < kSettleTicks;) {
    if (recorder) recorder->look(run.game());
    run.tick();
    Game& g = run.game();
    if (after_tick) after_tick(g);
    out.hashes.push_back(hash_game_state(g));
    listen(g, out);
    // Counted before the result is noted below, so the result's own tick is left out: a result at
    // tick 1000 ends the loop after tick 1030, unless the tick limit comes first.
    if (out.result_tick > 0) ++settle;
    if (scene_kind(g) != Scene::Run) continue;
    const play::PlayScene& r = play_scene(g);
    if (r.play_state.kind == play::PlayStateKind::Result && out.result_tick == 0) out.result_tick = run.ticks();
    if (r.play_state.kind != play::PlayStateKind::Flight) continue;
    // Added entries start as false, so a member that has just joined is not taken for one that was
    // disarmed.
    armed.resize(r.cast.size());
    for (std::size_t i = 0; i < r.cast.size(); ++i) {
      // Only the change from armed to disarmed counts; a member armed again can count again.
      if (armed[i] && !r.cast[i].armed) ++out.reactions;
      armed[i] = r.cast[i].armed;
    }
    if (crash_idle && !r.aerial_crash_idle) ++out.aerial_crashes;
    crash_idle = r.aerial_crash_idle;
    const bool open = r.tap_window > 0.0f && r.tap_result == play::TapResult::Waiting;
    // A prompt that closes without a tap is not counted.
    if (prompt_open && !open && r.tap_result == play::TapResult::Tapped) ++out.prompts_taken;
    prompt_open = open;
    out.kicks = std::max(out.kicks, r.kick_count);
  }
  out.script = recorder ? recorder->script() : setup.script;
  out.save_file = save_file_text(run.game().save_store);
  for (const char* key : kCrashStatKeys) {
    // A key without a number in the save gets no entry, so the list can be shorter than the keys.
    if (const std::optional<double> n = save_number(run.game().save_store, key)) out.crash_stats.emplace_back(key, *n);
  }
  return out;
}

std::uint64_t save_file_hash(const std::string& save_file) {
  StateHasher h;
  h.text(save_file);
  return h.value();
}

}  // namespace q::determinism
