// The game's own resident memory on a package of the real one's size and
// shape (kit/full_size_package.hpp): a process that reads the package file
// whole, as start-up does, then plays the title and five runs headless, with
// the sounds decoded (SDL's dummy audio output) and the textures' pixels
// left out of the process, as a GPU holds them. It prints the resident and
// peak resident memory at each stage and the bytes that the live textures
// would take on the GPU. The real binary's figure, with the GL driver in the
// process, is the soak's (scripts/soak).
//
//   memory_bench           writes the package into a temporary folder and
//                          measures a child process that reads it
//   memory_bench PACKAGE   measures this process on that file
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <unistd.h>

#include "determinism/replay.hpp"
#include "game/play/state.hpp"
#include "game/scene_switch.hpp"
#include "kit/full_size_package.hpp"
#include "kit/proc_stats.hpp"
#include "kit/process.hpp"
#include "kit/temp_folder.hpp"
#include "platform/files.hpp"
#include "platform/system.hpp"
#include "render/recording_backend.hpp"

namespace {

using q::determinism::ReplayEvent;
using q::determinism::ReplayEventKind;
using q::determinism::ReplayRun;
using q::determinism::ReplaySetup;

constexpr double kMiB = 1 << 20;

// A size in this process's status in MiB ("VmRSS", "VmHWM").
double status_mib(std::string_view field) {
  return q::kit::status_megabytes(::getpid(), field);
}

double live_texture_mib(ReplayRun& run) {
  const auto& backend = static_cast<const q::RecordingBackend&>(*run.game().sprite_batch.backend);
  double bytes = 0.0;
  for (const auto& [id, t] : backend.textures) {
    if (!t.deleted) bytes += static_cast<double>(t.width) * t.height * 4;
  }
  return bytes / kMiB;
}

void report(const char* stage, ReplayRun& run, double package_mib) {
  const double peak = status_mib("VmHWM");
  std::printf("%-22s rss %7.1f MiB  peak %7.1f MiB (package + %6.1f MiB)  textures %6.1f MiB\n", stage,
              status_mib("VmRSS"), peak, peak - package_mib, live_texture_mib(run));
  std::fflush(stdout);
}

std::unique_ptr<q::RenderBackend> gpu_like_backend() {
  auto backend = std::make_unique<q::RecordingBackend>();
  backend->keep_log = false;
  backend->keep_vertices = false;
  backend->keep_pixels = false;
  return backend;
}

bool in_result(ReplayRun& run) {
  q::Game& g = run.game();
  return q::shown_scene(g) == q::Scene::Run && q::play_scene(g).play_state.kind == q::play::PlayStateKind::Result;
}

// The title's ticks before START, as a player's comes after its loader.
constexpr int kTitleTicks = 120;
constexpr int kRuns = 5;
// A run requested at the tick and launched as the replay harness's launched
// run is (45 degrees, the power 100).
void request_run(ReplayRun& run, int tick) {
  for (ReplayEvent e : q::determinism::launched_run(q::Skin::WayToSchool).script) {
    e.tick += tick - 1;
    run.add_event(e);
  }
}

int measure(const std::filesystem::path& package_path) {
  // As the game's start does.
  q::give_large_blocks_back();
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::printf("%-22s rss %7.1f MiB  peak %7.1f MiB\n", "start", status_mib("VmRSS"), status_mib("VmHWM"));
  auto file = q::read_whole_file(package_path);
  if (!file) {
    std::fprintf(stderr, "memory_bench: cannot read %s\n", package_path.c_str());
    return 1;
  }
  const double package_mib = static_cast<double>(file->bytes.size()) / kMiB;
  std::printf("%-22s rss %7.1f MiB  peak %7.1f MiB  package %.1f MiB\n", "package read", status_mib("VmRSS"),
              status_mib("VmHWM"), package_mib);
  ReplaySetup setup;
  setup.seed = "7";
  setup.save_values = q::determinism::pinned_skin(q::Skin::WayToSchool);
  setup.package = std::move(file->bytes);
  setup.backend = gpu_like_backend;
  ReplayRun run(std::move(setup));
  if (!run.game().audio.has_output()) std::printf("no audio output: the sounds are not decoded\n");
  run.run_until(kTitleTicks);
  report("title", run, package_mib);
  for (int r = 1; r <= kRuns; ++r) {
    request_run(run, run.ticks() + 1);
    const int limit = run.ticks() + 20000;
    while (!in_result(run) && run.ticks() < limit) run.tick();
    if (!in_result(run)) {
      std::fprintf(stderr, "memory_bench: run %d came to no result\n", r);
      return 1;
    }
    // The result's menu and firework for a second.
    run.run_until(run.ticks() + 60);
    const std::string stage = "run " + std::to_string(r) + " result";
    report(stage.c_str(), run, package_mib);
  }
  ReplayEvent title;
  title.tick = run.ticks() + 1;
  title.kind = ReplayEventKind::Request;
  title.request = q::cut_request(q::SceneTarget{q::Scene::Title});
  run.add_event(title);
  run.run_until(run.ticks() + 120);
  report("back at the title", run, package_mib);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return measure(argv[1]);
  if (argc != 1) {
    std::fprintf(stderr, "usage: memory_bench [PACKAGE]\n");
    return 2;
  }
  q::kit::TempFolder folder;
  const std::filesystem::path package = folder.path() / "package.apk";
  {
    const q::kit::Bytes bytes = q::kit::full_size_package();
    if (!q::write_file(package, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
      std::fprintf(stderr, "memory_bench: cannot write the package\n");
      return 1;
    }
  }
  q::kit::ProcessOptions options;
  options.args = {package.string()};
  options.timeout = std::chrono::minutes(10);
  const q::kit::ProcessResult result = q::kit::run_process("/proc/self/exe", options);
  std::fputs(result.out.c_str(), stdout);
  std::fputs(result.err.c_str(), stderr);
  return result.exit_status;
}
