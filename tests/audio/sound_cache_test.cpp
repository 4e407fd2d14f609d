#include "audio/sound_cache.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>

#include "kit/ogg_writer.hpp"

namespace q {
namespace {

// A package of a few files that counts how often each path is read.
struct FakePackage {
  std::map<std::string, std::vector<std::uint8_t>, std::less<>> files;
  std::map<std::string, int, std::less<>> reads;

  AssetReader reader() {
    return [this](std::string_view path) -> std::optional<std::vector<std::uint8_t>> {
      ++reads[std::string(path)];
      const auto it = files.find(path);
      if (it == files.end()) {
        return std::nullopt;
      }
      return it->second;
    };
  }
};

// A job that blocks until released, then tells that it has finished.
struct BlockingJob {
  std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
  std::shared_ptr<std::promise<void>> finished = std::make_shared<std::promise<void>>();

  DecodeWorker::Job job() {
    return [go = release->get_future().share(), done = finished]() -> std::optional<Sound> {
      go.wait();
      Sound sound;
      sound.sample_rate = 1;
      sound.samples.assign(1 << 16, 0.5f);  // written into the slot after release
      done->set_value();
      return sound;
    };
  }
};

TEST(DecodeWorker, JoinHandsBackTheResultOnce) {
  DecodeWorker worker([] {
    Sound s;
    s.sample_rate = 123;
    s.samples = {1, 2};
    return std::optional<Sound>(s);
  });
  const auto result = worker.join();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->sample_rate, 123u);
  EXPECT_FALSE(worker.join());

  DecodeWorker failing([] { return std::optional<Sound>(); });
  EXPECT_FALSE(failing.join());
}

TEST(DecodeWorker, DecodesTheBytesItOwns) {
  DecodeWorker worker = DecodeWorker::decode(kit::sine_ogg(16000, 1, 1600));
  const auto sound = worker.join();
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->sample_rate, 16000u);
  EXPECT_EQ(sound->frame_count(), 1600u);
}

TEST(DecodeWorker, RunningWorkersAreDetachedWhenDropped) {
  // Dropped directly, replaced in a move, and dropped with the cache.
  BlockingJob dropped, replaced, with_cache;
  { DecodeWorker worker(dropped.job()); }
  {
    DecodeWorker worker(replaced.job());
    worker = DecodeWorker([] { return std::optional<Sound>(); });
    EXPECT_FALSE(worker.join());
  }
  {
    SoundCache cache;
    cache.add_pending("seogg/se01.ogg", DecodeWorker(with_cache.job()));
    // Replacing a pending worker releases the old one's thread too.
    BlockingJob second;
    cache.add_pending("seogg/se02.ogg", DecodeWorker(second.job()));
    cache.add_pending("seogg/se02.ogg", DecodeWorker([] { return std::optional<Sound>(); }));
    second.release->set_value();
    second.finished->get_future().wait();
    EXPECT_EQ(cache.pending_count(), 2u);
  }
  // The threads still run after their owners are gone and finish cleanly.
  for (BlockingJob* job : {&dropped, &replaced, &with_cache}) {
    job->release->set_value();
    job->finished->get_future().wait();
  }
}

TEST(SoundCache, DecodesOnFirstUseAndRemembers) {
  FakePackage package;
  package.files["bgmogg/bgm0.ogg"] = kit::sine_ogg(44100, 2, 4410);
  package.files["seogg/junk.ogg"] = {1, 2, 3, 4};
  const AssetReader read = package.reader();
  SoundCache cache;

  EXPECT_EQ(cache.state("bgmogg/bgm0.ogg"), SoundState::Unknown);
  const auto first = cache.get("bgmogg/bgm0.ogg", read);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->sample_rate, 44100u);
  EXPECT_EQ(cache.get("bgmogg/bgm0.ogg", read), first);
  EXPECT_EQ(cache.state("bgmogg/bgm0.ogg"), SoundState::Decoded);

  // Missing and undecodable sounds are read once and answered from the cache.
  for (const char* path : {"seogg/missing.ogg", "seogg/junk.ogg"}) {
    EXPECT_FALSE(cache.get(path, read));
    EXPECT_FALSE(cache.get(path, read));
    EXPECT_EQ(cache.state(path), SoundState::Failed);
    EXPECT_EQ(package.reads[path], 1) << path;
  }
  EXPECT_EQ(package.reads["bgmogg/bgm0.ogg"], 1);
}

TEST(SoundCache, PreloadStartsOneWorkerThatFirstUseCollects) {
  FakePackage package;
  package.files["seogg/se01.ogg"] = kit::sine_ogg(22050, 1, 2205);
  package.files["seogg/se02.ogg"] = {0, 0, 0};
  const AssetReader read = package.reader();
  SoundCache cache;

  cache.preload("seogg/se01.ogg", read);
  cache.preload("seogg/se02.ogg", read);
  cache.preload("seogg/absent.ogg", read);
  EXPECT_EQ(cache.state("seogg/se01.ogg"), SoundState::Pending);
  EXPECT_EQ(cache.state("seogg/absent.ogg"), SoundState::Unknown);  // not remembered
  EXPECT_EQ(cache.pending_count(), 2u);

  // A second pass reads nothing known or pending, but looks again for the missing one.
  cache.preload("seogg/se01.ogg", read);
  cache.preload("seogg/se02.ogg", read);
  cache.preload("seogg/absent.ogg", read);
  EXPECT_EQ(package.reads["seogg/se01.ogg"], 1);
  EXPECT_EQ(package.reads["seogg/se02.ogg"], 1);
  EXPECT_EQ(package.reads["seogg/absent.ogg"], 2);

  const auto sound = cache.get("seogg/se01.ogg", read);
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->frame_count(), 2205u);
  EXPECT_EQ(cache.state("seogg/se01.ogg"), SoundState::Decoded);
  EXPECT_FALSE(cache.get("seogg/se02.ogg", read));
  EXPECT_EQ(cache.state("seogg/se02.ogg"), SoundState::Failed);
  EXPECT_EQ(cache.pending_count(), 0u);
  EXPECT_EQ(package.reads["seogg/se01.ogg"], 1);  // the worker's bytes served

  // Known now: neither decoded nor failed sounds start a worker again.
  cache.preload("seogg/se01.ogg", read);
  cache.preload("seogg/se02.ogg", read);
  EXPECT_EQ(cache.pending_count(), 0u);
}

}  // namespace
}  // namespace q
