#include "determinism/whole_tutorial.hpp"

#include "game/play/state.hpp"
#include "game/scene_switch.hpp"

namespace q::determinism {

ReplaySetup whole_tutorial_setup() {
  ReplaySetup setup;
  setup.seed = "20250";
  setup.save_values = pinned_skin(Skin::WayToSchool);
  setup.gallery_table = numbered_gallery_table(36, "ACH");
  setup.script.push_back(first_tick_request(fade_request(SceneTarget{Scene::RunWithTutorial, true}, 0.6f)));
  return setup;
}

StagedRecord play_whole_tutorial() {
  StagedRecord record;
  ReplayRun run(whole_tutorial_setup());
  Driver d(run, record);
  const Vec2 lesson_tap{200.0f, 150.0f};
  const auto next_text = [&] { d.tap(lesson_tap); };
  const auto typed = [](std::uint8_t step, std::int32_t sub_step) {
    return [step, sub_step](Game& g) { return typed_at(g, step, sub_step); };
  };
  // An aerial crash is available and the ones before it have re-armed.
  const auto crash_ready = [](std::int32_t before) {
    return [before](Game& g) {
      return lesson_flying(g, 6, 2) && play_scene(g).aerial_crash_available &&
             play_scene(g).tutorial->crash_count == before;
    };
  };
  const Stage stages[] = {
      // The launch lesson: three texts, the arrow stopped near 45 degrees
      // and the power near full, which is a good launch.
      {"launch lesson 1", 0, typed(1, 0), next_text},
      {"launch lesson 2", 0, typed(1, 1), next_text},
      {"launch lesson 3", 0, typed(1, 2), next_text},
      {"practice arrow", 0, arrow_near_45, [&] { d.press(lesson_tap); }},
      {"practice power", 0, power_near_full, [&] { d.release(lesson_tap); }},
      {"good launch", 0, typed(1, 4), next_text},
      // The cast: each text restarts the flight with other members.
      {"cast lesson 1", 0, typed(5, 1), next_text},
      {"cast lesson 2", 0, typed(5, 2), next_text},
      {"cast lesson 3", 0, typed(5, 3), next_text},
      {"cast lesson 4", 0, typed(5, 4), next_text},
      {"cast lesson 5", 0, typed(5, 5), next_text},
      {"cast lesson 6", 0, typed(5, 7), next_text},
      // The aerial crash. Misato's hit of the cast lesson's last flight
      // still runs: its end, a few ticks into this lesson, ends its flight
      // too, and the lesson asks for a new try.
      {"crash lesson 1", 0, typed(6, 1), next_text},
      {"crash lesson 2", 0, typed(6, 2), next_text},
      {"crash lesson again 1", 0, typed(6, 1), next_text},
      {"crash lesson again 2", 0, typed(6, 2), next_text},
      {"aerial crash 1", 0, crash_ready(0), next_text},
      {"aerial crash 2", 0, crash_ready(1), next_text},
      {"aerial crash 3", 0, crash_ready(2), next_text},
      {"aerial crash 4", 0, crash_ready(3), next_text},
      {"crash lesson 3", 0, typed(6, 4), next_text},
      {"crash lesson 4", 0, typed(6, 5), next_text},
      {"crash lesson 5", 0, typed(6, 6), next_text},
      // CFF: a tap while the cast's window is open, then the held flight.
      {"cff lesson 1", 0, typed(7, 1), next_text},
      {"cff lesson 2", 0, typed(7, 2), next_text},
      {"cff lesson 3", 0, typed(7, 3), next_text},
      {"cff tap", 0, [](Game& g) { return lesson_flying(g, 7, 3) && play_scene(g).tap_window > 0.0f; }, next_text},
      {"cff held", 0, [](Game& g) { return typed_at(g, 7, 4) && play_scene(g).tutorial->hold; }, next_text},
      {"cff arrow", 0, typed(7, 6), next_text},
      // The closing's five texts; the last release ends the tutorial.
      {"closing 1", 0, typed(8, 1), next_text},
      {"closing 2", 0, typed(8, 2), next_text},
      {"closing 3", 0, typed(8, 3), next_text},
      {"closing 4", 0, typed(8, 4), next_text},
      {"closing 5", 0, typed(8, 5), next_text},
      {"options", 0, [](Game& g) { return scene_kind(g) == Scene::Options; }, {}},
  };
  d.play_all(stages);
  d.finish(0);
  return record;
}

}  // namespace q::determinism
