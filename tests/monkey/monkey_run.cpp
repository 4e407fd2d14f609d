// The monkey from the command line: monkey_run [--seed N] [--ticks N]
// [--log PATH] [--hashes PATH], or --replay LOG with the same --log and
// --hashes. Prints the screens reached and
// exits with 1 when a check fails; a crash or a sanitizer's report ends it
// with the log written up to the tick it happened in.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "monkey/monkey.hpp"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: monkey_run [--seed N] [--ticks N] [--log PATH] [--hashes PATH] | --replay LOG [--log PATH] "
               "[--hashes PATH]\n");
  // Exit status 2 sets a bad command line apart from the 1 of a failed run.
  return 2;
}

// Takes the whole text or nothing: from_chars skips no spaces and reports overflow through ec, and
// the end check turns down trailing characters, so "12x" fails although 12 was parsed. An unsigned
// target also refuses "-1".
template <typename T>
bool number(const char* text, T& out) {
  const std::string_view s(text);
  const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

}  // namespace

int main(int argc, char** argv) {
  q::monkey::MonkeyOptions options;
  options.ticks = 100000;
  bool log_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Every option takes a value, so a name in last place is an error, whatever it is.
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    if (a == "--seed") {
      if (!number(value, options.seed)) return usage();
    } else if (a == "--ticks") {
      if (!number(value, options.ticks) || options.ticks < 1) return usage();
    } else if (a == "--log") {
      options.log_path = value;
      log_given = true;
    } else if (a == "--hashes") {
      options.hashes_to = value;
    } else if (a == "--replay") {
      options.replay_from = value;
    } else {
      return usage();
    }
  }
  // Chosen after the loop, when the seed is final whatever the order of the options. A replay of
  // "a.log" logs to "a.log.again", which keeps the log being read from being overwritten.
  if (!log_given) {
    options.log_path = options.replay_from ? std::filesystem::path(*options.replay_from).concat(".again")
                                           : std::filesystem::path("monkey-" + std::to_string(options.seed) + ".log");
  }
  if (options.replay_from)
    std::printf("monkey: replaying %s, log %s\n", options.replay_from->c_str(), options.log_path.c_str());
  else
    std::printf("monkey: seed %llu, log %s\n", static_cast<unsigned long long>(options.seed), options.log_path.c_str());
  // Redirected output is usually buffered in full; without the flush, a crash in the run would
  // lose the line that names the seed and log.
  std::fflush(stdout);
  const q::monkey::MonkeyReport report = q::monkey::run_monkey(options);
  std::printf("monkey: %d ticks, %zu events, %zu save writes, %d quit requests\n", report.ticks, report.events,
              report.save_writes, report.quit_requests);
  bool all_seen = true;
  for (const q::monkey::MonkeyScene scene : q::monkey::kAllScenes) {
    // The scene's value serves as the index because kAllScenes lists the scenes in the enum's
    // order.
    const auto i = static_cast<std::size_t>(scene);
    std::printf("  %-13.*s entered %5d times, %7d ticks\n", static_cast<int>(q::monkey::scene_name(scene).size()),
                q::monkey::scene_name(scene).data(), report.entered[i], report.ticks_in[i]);
    all_seen = all_seen && report.entered[i] > 0;
  }
  // front() and back() need at least one visit. The first is the start-up's, which holdings_grow
  // leaves out, so a rise between the two printed sets alone fails nothing.
  if (!report.title_visits.empty()) {
    const q::monkey::TitleHoldings& first = report.title_visits.front();
    const q::monkey::TitleHoldings& last = report.title_visits.back();
    std::printf(
        "  on the title: %zu live nodes, %zu slots, %zu callbacks at first; %zu, %zu, %zu at the last of %zu visits\n",
        first.live_nodes, first.node_slots, first.callbacks, last.live_nodes, last.node_slots, last.callbacks,
        report.title_visits.size());
  }
  if (!report.log_written) {
    std::fprintf(stderr, "monkey: the log %s could not be written\n", options.log_path.c_str());
    return 1;
  }
  // The seed comes from the report, since in a replay it is the log's and not the one in the
  // options.
  if (!report.failure.empty()) {
    std::fprintf(stderr, "monkey: FAILED (seed %llu, log %s): %s\n", static_cast<unsigned long long>(report.seed),
                 options.log_path.c_str(), report.failure.c_str());
    return 1;
  }
  if (q::monkey::holdings_grow(report.title_visits)) {
    std::fprintf(stderr, "monkey: what the title holds grows from visit to visit (seed %llu, log %s)\n",
                 static_cast<unsigned long long>(report.seed), options.log_path.c_str());
    return 1;
  }
  // Checked last, so a broken check is named first. A run with too few ticks to enter all the
  // screens ends here with 1 as well.
  if (!all_seen) {
    std::fprintf(stderr, "monkey: some screens were never reached (seed %llu, log %s)\n",
                 static_cast<unsigned long long>(report.seed), options.log_path.c_str());
    return 1;
  }
  return 0;
}
