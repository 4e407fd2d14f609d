#pragma once
// A built run with the flight entered by hand for the cast's tests: the
// flight's start values set as a new flight has them, the flyer placed by
// the test, sounds seen in the mixer, and time advanced by the action and
// armature passes alone (no flight step moves the flyer).
#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "audio/audio_services.hpp"
#include "base/game_step.hpp"
#include "fixture.hpp"
#include "game/armature_pass.hpp"
#include "game/play/cast.hpp"
#include "node/action_pass.hpp"

namespace q::test {

// Stands for a started stream; nothing mixes, the voices stay listed.
class ListedOutput final : public AudioOutput {};

// The cast's indices.
inline constexpr std::size_t kYouko = 0;
inline constexpr std::size_t kTomoki = 1;
inline constexpr std::size_t kSakuraba = 2;
inline constexpr std::size_t kMisato = 3;
inline constexpr std::size_t kKiri = 4;
inline constexpr std::size_t kMiki = 5;
inline constexpr std::size_t kTouko = 6;

struct CastRun {
  std::unique_ptr<ReplayRun> replay;

  explicit CastRun(Skin skin = Skin::WayToSchool) : replay(built_run(skin)) {
    Game& g = game();
    g.audio.mixer->set_output_format(2, 48000);
    g.audio.output = std::make_unique<ListedOutput>();
    stop_all_actions(g.nodes, run().play_root);
    play::PlayScene& r = run();
    r.play_state.kind = play::PlayStateKind::Flight;
    r.base_step = kGameStep;
    r.special_mode = play::SpecialMode::None;
    r.tap_result = play::TapResult::Waiting;
    r.cff_spent = true;
    r.crash_gauge = 100.0f;
    r.falling_crashes_left = 3;
    r.aerial_crash_idle = true;
    r.aerial_crash_ready = true;
    r.velocity = Vec2{10.0f, -5.0f};
    r.height = 0.75f;
  }

  Game& game() { return replay->game(); }
  play::PlayScene& run() { return play_scene(game()); }
  play::CastMember& member(std::size_t i) { return run().cast.at(i); }

  // The member placed at x as spawn_cast_member places it.
  void place(std::size_t i, float x) {
    play::PlayScene& r = run();
    r.cast_queue.clear();
    r.cast_queue.push_back(i);
    r.next_spawn_distance = x - 10.0f;
    const float distance = r.distance;
    r.distance = x;
    play::spawn_cast_member(game());
    run().distance = distance;
  }

  // The flyer placed on the member: its cast_step hits.
  void hit(std::size_t i) {
    place(i, 50.0f);
    run().distance = 50.0f;
    play::cast_step(game(), i, 50.0f, 0.5f);
  }

  // n game steps of the action pass and the armature pass.
  void advance(int steps) {
    for (int k = 0; k < steps; ++k) {
      action_pass(game().nodes, game(), kGameStep);
      armature_pass(game());
    }
  }

  // How many voices of the sound the mixer holds.
  int voices_of(std::string_view path) {
    const std::shared_ptr<const Sound> sound = get_sound(game().audio, asset_reader(game().assets), path);
    EXPECT_TRUE(sound) << path << " is not in the package";
    if (!sound) return -1;
    int count = 0;
    for (const Voice& v : game().audio.mixer->voices()) count += v.sound == sound ? 1 : 0;
    return count;
  }
  void forget_voices() { stop_effects(game().audio); }

  Armature* armature(std::size_t i) { return play::armature_of(game(), member(i).armature_node); }
  std::string movement(std::size_t i) {
    Armature* a = armature(i);
    return a && a->movement ? *a->movement : std::string("<none>");
  }
};

}  // namespace q::test
