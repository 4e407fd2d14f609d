#pragma once
// What every headless Game of the tests starts from: the package's archive,
// the recording backend in place of a screen, no audio device, the seed's
// text, the caller's clock and a 1280 x 720 drawable. A harness adds what it
// alone needs (a save store, pads, a quit hook, another backend) to the
// set-up before build_game, and a stand-in output after it when it looks at
// the mixer's voices or hears them.
//
// Header only, for the programs that link the game: the kit's library
// itself does not.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "assets/asset_store.hpp"
#include "audio/audio_output.hpp"
#include "game/create_game.hpp"
#include "game/game.hpp"
#include "kit/stepped_output.hpp"
#include "render/recording_backend.hpp"

namespace q::kit {

// The drawable of every headless Game: the logical screen at 2.25 pixels
// per unit, no bars.
inline constexpr std::array<float, 2> kHeadlessDrawableSize{1280.0f, 720.0f};

inline GameSetup headless_game_setup(Bytes package, std::string seed, std::function<double()> now) {
  auto archive = build_zip_index(std::move(package));
  GameSetup setup;
  setup.assets = std::make_shared<AssetStore>(std::move(archive.archive.value()));
  setup.backend = std::make_unique<RecordingBackend>();
  setup.open_audio = false;
  setup.seed_text = std::move(seed);
  setup.host.now = std::move(now);
  setup.host.drawable_size = [] { return kHeadlessDrawableSize; };
  return setup;
}

// Stands for a started output stream: sounds are decoded and the mixer lists
// its voices, but nothing mixes and nothing reaches a device.
class SilentOutput final : public AudioOutput {};

// Gives the Game a SilentOutput behind a stereo 48 kHz mixer.
inline void give_silent_output(Game& game) {
  game.audio.mixer->set_output_format(2, 48000);
  game.audio.output = std::make_unique<SilentOutput>();
}

// Gives the Game a SteppedOutput behind a mixer of its format.
inline void give_stepped_output(Game& game) {
  game.audio.mixer->set_output_format(SteppedOutput::kChannels, SteppedOutput::kRate);
  game.audio.output = std::make_unique<SteppedOutput>(game.audio.mixer);
}

}  // namespace q::kit
