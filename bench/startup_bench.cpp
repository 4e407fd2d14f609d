// Start-up costs: the CRC-32, the zip index, inflating, verifying a large
// package and the time to the first presented frame; the game's own start-up
// by fingerprint to its first frame on a package of the real one's size and
// shape, beside a bare window that reads the same file.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <fstream>
#include <random>
#include <string>

#include "assets/apk_archive.hpp"
#include "assets/asset_store.hpp"
#include "game/create_game.hpp"
#include "game/startup.hpp"
#include "kit/full_size_package.hpp"
#include "kit/temp_folder.hpp"
#include "kit/zip_writer.hpp"
#include "platform/files.hpp"
#include "platform/system.hpp"
#include "platform/window.hpp"

namespace {

using namespace q;

Bytes random_bytes(std::size_t n) {
  Bytes b(n);
  std::mt19937_64 rng(7);
  for (std::size_t i = 0; i + 8 <= n; i += 8) {
    const std::uint64_t v = rng();
    for (int k = 0; k < 8; ++k) b[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
  }
  return b;
}

void BM_Crc32_64MiB(benchmark::State& state) {
  const Bytes data = random_bytes(64u << 20);
  for (auto _ : state) benchmark::DoNotOptimize(crc32_of(data.data(), data.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Crc32_64MiB)->Unit(benchmark::kMillisecond);

void BM_ZipIndex_10000(benchmark::State& state) {
  kit::ZipWriter w;
  for (int i = 0; i < 10000; ++i) w.add_asset("folder/entry" + std::to_string(i) + ".png", "x", 0);
  const Bytes zip = w.finish();
  for (auto _ : state) {
    auto r = build_zip_index(zip);
    benchmark::DoNotOptimize(r.archive);
  }
}
BENCHMARK(BM_ZipIndex_10000)->Unit(benchmark::kMillisecond);

void BM_Inflate_4MiB(benchmark::State& state) {
  // Text like the package's deflated entries (armature files, tables): keys
  // repeat, numbers vary.
  std::string text;
  std::mt19937_64 rng(3);
  while (text.size() < (4u << 20)) {
    text += "{\"name\": \"bone" + std::to_string(rng() % 64) + "\", \"x\": " + std::to_string(rng() % 100000) +
            ".25, \"y\": -" + std::to_string(rng() % 1000) + ".5, \"dI\": " + std::to_string(rng() % 8) + "},\n";
  }
  text.resize(4u << 20);
  const Bytes data(text.begin(), text.end());
  kit::ZipWriter w;
  w.add_asset("big.bin", data, 8);
  const ApkArchive a = *build_zip_index(w.finish()).archive;
  for (auto _ : state) benchmark::DoNotOptimize(archive_read(a, "big.bin"));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Inflate_4MiB)->Unit(benchmark::kMillisecond);

// An 80 MiB package on disk.
struct LargePackage {
  kit::TempFolder dir;
  std::filesystem::path path = dir.path() / "game.apk";
  std::string fingerprint;
  std::uint32_t crc = 0;
  LargePackage() {
    kit::ZipWriter w;
    const Bytes chunk = random_bytes(1u << 20);
    for (int i = 0; i < 80; ++i) w.add_asset("blob" + std::to_string(i), chunk, 0);
    const Bytes zip = w.finish();
    crc = crc32_of(zip.data(), zip.size());
    write_file(path, std::string_view(reinterpret_cast<const char*>(zip.data()), zip.size()));
    fingerprint = std::to_string(zip.size()) + ":" + std::to_string(file_attributes(path)->mtime_seconds);
  }
};

LargePackage& large_package() {
  static LargePackage p;
  return p;
}

void BM_VerifyByCrc_80MiB(benchmark::State& state) {
  LargePackage& p = large_package();
  for (auto _ : state) {
    auto accepted = verify_candidates({p.path}, "", p.crc);
    auto index = build_zip_index(std::move(accepted->bytes));
    benchmark::DoNotOptimize(index.archive);
  }
}
BENCHMARK(BM_VerifyByCrc_80MiB)->Unit(benchmark::kMillisecond);

// The window opens and the first frame is presented; the package was
// accepted by its fingerprint.
void BM_StartupToFirstFrame_80MiB(benchmark::State& state) {
  LargePackage& p = large_package();
  class FirstFrame final : public WindowEvents {
   public:
    explicit FirstFrame(WindowShell& s) : shell_(s) {}
    void draw() override {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      shell_.request_quit();
    }

   private:
    WindowShell& shell_;
  };
  for (auto _ : state) {
    auto accepted = verify_candidates({p.path}, p.fingerprint, 0);
    auto index = build_zip_index(std::move(accepted->bytes));
    auto assets = std::make_shared<AssetStore>(std::move(*index.archive));
    WindowConfig config;
    config.title = "QUISTRAL!!";
    run_window(config, [](WindowShell& s) { return std::make_unique<FirstFrame>(s); });
    benchmark::DoNotOptimize(assets);
  }
}
BENCHMARK(BM_StartupToFirstFrame_80MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// The full-size placeholder package on disk, accepted by its fingerprint.
struct FullSizePackage {
  kit::TempFolder dir;
  std::filesystem::path path = dir.path() / "game.apk";
  std::string fingerprint;
  FullSizePackage() {
    const Bytes zip = kit::full_size_package();
    write_file(path, std::string_view(reinterpret_cast<const char*>(zip.data()), zip.size()));
    fingerprint = *make_fingerprint(file_attributes(path));
  }
};

FullSizePackage& full_size() {
  static FullSizePackage p;
  return p;
}

// The process's resident size ("VmRSS"), in MiB.
double resident_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}

// The window as the game opens it.
WindowConfig game_window_config() {
  WindowConfig config;
  config.title = "QUISTRAL!!";
  config.width = 1280;
  config.height = 720;
  config.resizable = true;
  config.high_dpi = true;
  config.samples = 4;
  config.swap_interval = 1;
  return config;
}

// The game's handler until its first frame is drawn; the shell presents it
// and ends.
class UntilFirstFrame final : public WindowEvents {
 public:
  UntilFirstFrame(WindowShell& shell, std::unique_ptr<WindowEvents> game, double& resident)
      : shell_(shell), game_(std::move(game)), resident_(resident) {}
  void update() override { game_->update(); }
  void draw() override {
    game_->draw();
    glFinish();
    resident_ = resident_mib();
    shell_.request_quit();
  }
  void resize(int width, int height) override { game_->resize(width, height); }

 private:
  WindowShell& shell_;
  std::unique_ptr<WindowEvents> game_;
  double& resident_;
};

// What the program does from its package search on: the package read and
// accepted by the fingerprint in the save values, its index, the Game built
// in the window (audio, tables, start sheets, the title) and the title's
// first frame presented. The resident size that the window, the game and
// its first frame add to the package's bytes is a counter.
void BM_GameStartupByFingerprint_FullSize(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  FullSizePackage& p = full_size();
  double added = 0.0;
  for (auto _ : state) {
    auto accepted = verify_candidates({p.path}, p.fingerprint, 0);
    if (!accepted) state.SkipWithError("the package was not accepted");
    auto index = build_zip_index(std::move(accepted->bytes));
    auto assets = std::make_shared<AssetStore>(std::move(*index.archive));
    SaveStore store;
    store.asset_values["checked"] = SaveValue::of_string(p.fingerprint);
    const double before = resident_mib();
    double at_first_frame = 0.0;
    run_window(game_window_config(), [&](WindowShell& s) {
      return std::make_unique<UntilFirstFrame>(s, create_game(s, std::move(store), assets), at_first_frame);
    });
    added = std::max(added, at_first_frame - before);
  }
  state.counters["added_resident_mib"] = added;
  state.counters["package_mib"] = static_cast<double>(file_attributes(p.path)->size) / (1 << 20);
}
BENCHMARK(BM_GameStartupByFingerprint_FullSize)->Unit(benchmark::kMillisecond)->Iterations(5);

// The least a program showing that package could do: read the file whole,
// open the same window and present one cleared frame. The resident size the
// window and its GL driver add (with a software renderer, its frame buffers
// and code) is a counter.
void BM_BareWindowReadingFile_FullSize(benchmark::State& state) {
  FullSizePackage& p = full_size();
  class Cleared final : public WindowEvents {
   public:
    Cleared(WindowShell& s, double& resident) : shell_(s), resident_(resident) {}
    void draw() override {
      glClearColor(0, 0, 0, 1);
      glClear(GL_COLOR_BUFFER_BIT);
      glFinish();
      resident_ = resident_mib();
      shell_.request_quit();
    }

   private:
    WindowShell& shell_;
    double& resident_;
  };
  double added = 0.0;
  for (auto _ : state) {
    auto bytes = system_files().read_file(p.path);
    if (!bytes) state.SkipWithError("unreadable");
    const double before = resident_mib();
    double at_first_frame = 0.0;
    run_window(game_window_config(), [&](WindowShell& s) { return std::make_unique<Cleared>(s, at_first_frame); });
    added = std::max(added, at_first_frame - before);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["added_resident_mib"] = added;
}
BENCHMARK(BM_BareWindowReadingFile_FullSize)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
