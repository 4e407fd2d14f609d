/*
 * Drives a headless game from a script of input events, one tick at a time. The constructor builds
 * the game and hooks its host callbacks to this object, so pad state and quit requests pass
 * through members here. Each tick then delivers its events, polls the pads, steps the game and
 * carries out a pending scene switch, in that order. The free functions build setups and events
 * for such runs or read their results.
 */
#include "determinism/replay.hpp"

#include <string>

#include "game/create_game.hpp"
#include "game/input.hpp"
#include "game/scene_switch.hpp"
#include "kit/game_package.hpp"
#include "kit/headless_game.hpp"
#include "render/frame.hpp"

namespace q::determinism {

namespace {

constexpr float kDrawableWidth = kit::kHeadlessDrawableSize[0];
constexpr float kDrawableHeight = kit::kHeadlessDrawableSize[1];

}  // namespace

// The setup is taken by value because its package and save store are moved into the game; setup_
// still serves the script afterwards, but those two must not be read again.
ReplayRun::ReplayRun(ReplaySetup setup) : setup_(std::move(setup)) {
  // The clock never moves: the harness steps the game itself.
  GameSetup g = kit::headless_game_setup(setup_.package.empty() ? kit::game_package() : std::move(setup_.package),
                                         setup_.seed, [] { return 1000.0; });
  if (setup_.backend) g.backend = setup_.backend();
  if (setup_.save_store)
    g.save_store = std::move(*setup_.save_store);
  else
    g.save_store.values = setup_.save_values;
  // The callbacks capture this, so the object has to stay at its address for as long as the game
  // lives. The lambda reads pad_ at each poll rather than a copy made here, which lets later
  // events change what the game sees.
  g.host.poll_pad = [this](int i) -> std::optional<std::array<std::int32_t, 3>> {
    if (i == 0) return pad_;
    return std::nullopt;
  };
  g.host.request_quit = [this] { ++quit_requests_; };
  game_ = build_game(std::move(g));
  // Sounds are decoded and heard in step with the game.
  kit::give_stepped_output(*game_);
  if (!setup_.gallery_table.empty()) game_->gallery_table = setup_.gallery_table;
}

ReplayRun::~ReplayRun() = default;

void ReplayRun::deliver(const ReplayEvent& e) {
  Game& game = *game_;
  // Logical points become window points through the letterbox, so that the
  // window's handlers see them as the shell would deliver them.
  const PixelRect area =
      letterbox_viewport(kDrawableWidth, kDrawableHeight, game.logical_size[0], game.logical_size[1]);
  // One scale taken from the width serves both axes, which relies on the letterbox keeping the
  // logical aspect ratio.
  const float k = static_cast<float>(area.width) / game.logical_size[0];
  const float wx = e.point.x * k + static_cast<float>(area.x);
  // Window y runs down from the top, so the point is flipped. With a drawable 640 high, a scale of
  // 2 and no bars, logical y 250 becomes 640 - 500 = 140.
  const float wy = kDrawableHeight - (e.point.y * k + static_cast<float>(area.y));
  switch (e.kind) {
    case ReplayEventKind::PointerPress:
      game.pointer_down(e.button, wx, wy);
      break;
    case ReplayEventKind::PointerMove:
      game.pointer_move(wx, wy);
      break;
    case ReplayEventKind::PointerRelease:
      game.pointer_up(e.button, wx, wy);
      break;
    case ReplayEventKind::KeyDown:
      game.key_down(e.key, e.mods, e.repeat);
      break;
    case ReplayEventKind::KeyUp:
      game.key_up(e.key, e.mods);
      break;
    case ReplayEventKind::Pad:
      // Only the state is stored here; the game notices it at the next poll.
      pad_ = e.pad;
      break;
    case ReplayEventKind::Request:
      request_scene(game, e.request);
      break;
    case ReplayEventKind::PadGone:
      pad_.reset();
      break;
  }
}

void ReplayRun::tick() {
  ++ticks_;
  // The whole script is scanned every tick, so it need not be sorted, and events of the same tick
  // arrive in script order. The script must not grow during this loop, since push_back can
  // invalidate its iterators.
  for (const ReplayEvent& e : setup_.script) {
    if (e.tick == ticks_) deliver(e);
  }
  Game& game = *game_;
  // Polling follows delivery so that a Pad or PadGone event counts in its own tick.
  poll_game_pads(game);
  tick_game(game);
  // The switch is completed before tick() returns, so a hash taken afterwards already includes it.
  if (game.pending_switch) {
    const PixelRect area =
        letterbox_viewport(kDrawableWidth, kDrawableHeight, game.logical_size[0], game.logical_size[1]);
    begin_frame(game.sprite_batch, area, game.logical_size[0], game.logical_size[1]);
    perform_pending_switch(game);
    end_frame(game.sprite_batch);
  }
}

void ReplayRun::run_until(int tick) {
  while (ticks_ < tick) this->tick();
}

// The run works on a copy, leaving the caller's setup unchanged for another replay. Element 0
// belongs to tick 1, and a count of zero or less gives an empty list.
std::vector<StateHash> replay_hashes(const ReplaySetup& setup, int ticks) {
  ReplayRun run(setup);
  std::vector<StateHash> hashes;
  for (int i = 0; i < ticks; ++i) {
    run.tick();
    hashes.push_back(hash_game_state(run.game()));
  }
  return hashes;
}

ReplayEvent first_tick_request(const SceneRequest& request) {
  ReplayEvent e;
  e.tick = 1;
  e.kind = ReplayEventKind::Request;
  e.request = request;
  return e;
}

std::optional<double> saved_number(const SaveMap& values, std::string_view key) {
  const auto it = values.find(key);
  if (it == values.end() || it->second.kind != SaveValue::Kind::Number) return std::nullopt;
  return it->second.number;
}

std::vector<std::string> stage_names(const ReachedStages& stages) {
  std::vector<std::string> names;
  names.reserve(stages.size());
  for (const auto& [name, tick] : stages) names.push_back(name);
  return names;
}

GalleryTable numbered_gallery_table(std::int32_t count, std::string_view code_prefix) {
  GalleryTable table;
  for (std::int32_t id = 0; id < count; ++id) {
    GalleryContent content;
    content.id = id;
    // With the prefix ACH and a count of 3 the codes are ACH0, ACH1 and ACH2, each at the index
    // equal to its id.
    content.gplus_id = std::string(code_prefix) + std::to_string(id);
    table.push_back(content);
  }
  return table;
}

SaveMap pinned_skin(Skin skin) {
  SaveMap values;
  values["game_version"] = SaveValue::of_number(12);
  values["skin_selected"] = SaveValue::of_number(static_cast<double>(static_cast<std::int32_t>(skin)));
  return values;
}

// The pointer is held from tick 114 to kLaunchTick, 25 ticks. Both are absolute ticks, so a change
// in how long the run takes to reach its launch meter also shifts the launch's angle and power.
ReplaySetup launched_run(Skin skin) {
  ReplaySetup setup;
  setup.save_values = pinned_skin(skin);
  setup.script.push_back(first_tick_request(cut_request(SceneTarget{Scene::Run})));
  for (const auto& [tick, kind] :
       {std::pair{114, ReplayEventKind::PointerPress}, std::pair{kLaunchTick, ReplayEventKind::PointerRelease}}) {
    ReplayEvent e;
    e.tick = tick;
    e.kind = kind;
    e.point = Vec2{100.0f, 250.0f};
    setup.script.push_back(e);
  }
  return setup;
}

}  // namespace q::determinism
