#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/Audio.h"

namespace tavi {

// The four click sounds, synthesized once, played by name through one player; a new sound
// cuts off the one playing.
class Sound {
public:
    // Made on first use, thread-safely, on the installed platform's audio, and made afresh on
    // first use after another platform is installed (as each test installs its own).
    static Sound& shared();

    bool enabled = true;
    void play(const std::string& name);

    // The synthesized buffers by name ("tick", "pick", "open", "off").
    const std::map<std::string, std::shared_ptr<const AudioBuffer>>& buffers() const { return buffers_; }

private:
    Sound();

    // Declared first so the buffers outlive the engine that plays them.
    std::map<std::string, std::shared_ptr<const AudioBuffer>> buffers_;
    std::unique_ptr<AudioEngine> engine_;
};

}  // namespace tavi
