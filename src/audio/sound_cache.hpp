#pragma once
// Decoded, pending and failed sounds by package path, and the decode workers.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "audio/sound.hpp"

namespace q {

// Reads a package entry below "assets/" by path; none when it is missing or
// unreadable.
using AssetReader = std::function<std::optional<std::vector<std::uint8_t>>(std::string_view)>;

// A thread that computes one sound and hands it back through join(). The job
// owns everything it works on. Dropping a worker whose thread still runs
// detaches it; the result slot stays alive until the thread ends.
class DecodeWorker {
 public:
  using Job = std::function<std::optional<Sound>()>;

  // Starts the thread; a thread that cannot be started is fatal.
  explicit DecodeWorker(Job job);
  // A worker that decodes these bytes, which it owns.
  static DecodeWorker decode(std::vector<std::uint8_t> bytes);

  DecodeWorker(DecodeWorker&& other) noexcept = default;
  DecodeWorker& operator=(DecodeWorker&& other) noexcept;
  DecodeWorker(const DecodeWorker&) = delete;
  DecodeWorker& operator=(const DecodeWorker&) = delete;
  ~DecodeWorker();

  // Waits for the thread and takes its result; none after a failed decode
  // or when the result was already taken.
  std::optional<Sound> join();

 private:
  struct Slot {
    std::optional<Sound> result;
  };
  std::shared_ptr<Slot> slot_;
  std::thread thread_;
};

enum class SoundState {
  Unknown,  // never asked for
  Pending,  // a worker decodes it
  Decoded,
  Failed,  // missing or undecodable; never tried again
};

// Main thread only.
class SoundCache {
 public:
  SoundCache() = default;
  SoundCache(SoundCache&&) noexcept = default;
  SoundCache& operator=(SoundCache&&) noexcept = default;

  // The sound of a path: collects a pending worker (waiting for it), or
  // reads and decodes the file on the spot at its first use. Null when it is
  // missing or undecodable, which is remembered.
  std::shared_ptr<const Sound> get(std::string_view path, const AssetReader& read);

  // Starts a worker decoding the path unless it is decoded, failed or
  // pending; a path the package lacks is skipped and not remembered.
  // Returns at once.
  void preload(std::string_view path, const AssetReader& read);

  // Puts a worker under a path, replacing (and detaching) any pending one.
  void add_pending(std::string path, DecodeWorker worker);

  SoundState state(std::string_view path) const;
  // Every path asked for and remembered, in path order, with its state (for
  // inspection).
  std::vector<std::pair<std::string, SoundState>> entries() const;
  std::size_t pending_count() const { return pending_.size(); }

 private:
  // A null value remembers a failure.
  std::map<std::string, std::shared_ptr<const Sound>, std::less<>> sounds_;
  std::map<std::string, DecodeWorker, std::less<>> pending_;
};

}  // namespace q
