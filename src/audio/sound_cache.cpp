/*
 * Decodes Vorbis sounds, on worker threads or on the spot, and remembers the outcome by path.
 * preload() reads the bytes on the calling thread and files a worker in pending_; get() later
 * joins that worker and moves the outcome to sounds_, or decodes directly when nothing was
 * preloaded. A path sits in one of the two maps at a time, and a null sound stands for a failure.
 * Worker and thread share just a result slot, which is read only after the thread has been joined.
 */
#include "audio/sound_cache.hpp"

#include <algorithm>
#include <new>
#include <system_error>
#include <utility>

#include "audio/ogg_decoder.hpp"
#include "base/fatal.hpp"

namespace q {

DecodeWorker::DecodeWorker(Job job) : slot_(std::make_shared<Slot>()) {
  try {
    // The thread shares only the slot, so it may outlive this object.
    thread_ = std::thread([slot = slot_, job = std::move(job)]() mutable {
      // An exception leaving a thread's function would end the process, so everything is caught
      // here.
      try {
        slot->result = job();
      } catch (...) {
        // Out of memory while decoding: the sound counts as failed.
        slot->result.reset();
      }
    });
  } catch (const std::system_error&) {
    fatal_error("failed to spawn thread");
  }
}

DecodeWorker DecodeWorker::decode(std::vector<std::uint8_t> bytes) {
  // The lambda owns the vector, so the span the decoder works on stays valid even after the worker
  // is dropped.
  return DecodeWorker([bytes = std::move(bytes)]() { return decode_ogg_vorbis(bytes); });
}

DecodeWorker& DecodeWorker::operator=(DecodeWorker&& other) noexcept {
  if (this != &other) {
    // Assigning to a std::thread that is still joinable terminates the process, so the old thread
    // is let go first.
    if (thread_.joinable()) {
      thread_.detach();
    }
    thread_ = std::move(other.thread_);
    slot_ = std::move(other.slot_);
  }
  return *this;
}

DecodeWorker::~DecodeWorker() {
  if (thread_.joinable()) {
    thread_.detach();
  }
}

std::optional<Sound> DecodeWorker::join() {
  // False for a worker that was moved from or already joined, so a second call returns none
  // instead of throwing.
  if (!thread_.joinable() || !slot_) {
    return std::nullopt;
  }
  thread_.join();
  // No lock is needed, as the join above orders the thread's write before this read.
  std::optional<Sound> result = std::move(slot_->result);
  slot_->result.reset();
  return result;
}

namespace {

std::shared_ptr<const Sound> share(std::optional<Sound> sound, std::string_view path) {
  if (!sound) {
    return nullptr;
  }
  // The path is set while the sound is still mutable; afterwards it is shared as const.
  sound->path = path;
  return std::make_shared<const Sound>(std::move(*sound));
}

}  // namespace

std::shared_ptr<const Sound> SoundCache::get(std::string_view path, const AssetReader& read) {
  if (auto it = pending_.find(path); it != pending_.end()) {
    // The worker and the key are taken out of the map node before erase() destroys it.
    DecodeWorker worker = std::move(it->second);
    std::string key = it->first;
    pending_.erase(it);
    std::shared_ptr<const Sound> sound = share(worker.join(), key);
    // A null sound is stored too, and the lookup below then returns it without another read.
    sounds_.insert_or_assign(std::move(key), std::move(sound));
  }
  if (auto it = sounds_.find(path); it != sounds_.end()) {
    return it->second;
  }
  std::shared_ptr<const Sound> sound;
  if (std::optional<std::vector<std::uint8_t>> bytes = read(path)) {
    sound = share(decode_ogg_vorbis(*bytes), path);
  }
  // This runs after a failed read as well, so a missing file is remembered as null.
  sounds_.emplace(std::string(path), sound);
  return sound;
}

void SoundCache::preload(std::string_view path, const AssetReader& read) {
  if (sounds_.find(path) != sounds_.end() || pending_.find(path) != pending_.end()) {
    return;
  }
  std::optional<std::vector<std::uint8_t>> bytes = read(path);
  if (!bytes) {
    return;
  }
  add_pending(std::string(path), DecodeWorker::decode(std::move(*bytes)));
}

void SoundCache::add_pending(std::string path, DecodeWorker worker) {
  // Without this the path would be in both maps and entries() would list it twice.
  sounds_.erase(path);
  pending_.insert_or_assign(std::move(path), std::move(worker));
}

std::vector<std::pair<std::string, SoundState>> SoundCache::entries() const {
  std::vector<std::pair<std::string, SoundState>> out;
  out.reserve(sounds_.size() + pending_.size());
  for (const auto& [path, sound] : sounds_) out.emplace_back(path, sound ? SoundState::Decoded : SoundState::Failed);
  for (const auto& [path, worker] : pending_) out.emplace_back(path, SoundState::Pending);
  // Each map is ordered by itself, but the two runs still have to be merged.
  std::sort(out.begin(), out.end());
  return out;
}

// A path stays Pending until get() collects it, even if its thread has already finished.
SoundState SoundCache::state(std::string_view path) const {
  if (pending_.find(path) != pending_.end()) {
    return SoundState::Pending;
  }
  if (auto it = sounds_.find(path); it != sounds_.end()) {
    return it->second ? SoundState::Decoded : SoundState::Failed;
  }
  return SoundState::Unknown;
}

}  // namespace q
