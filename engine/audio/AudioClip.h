#pragma once
// A sound or music clip: the encoded bytes of a WAV (PCM) or Ogg Vorbis file, checked and
// measured when it is made. Backends decode from the bytes; the silent backend only needs the
// length, which is why it is known without an audio device.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/io/Result.h"

namespace engine {

enum class AudioFormat : uint8_t { WAV, OGG };

class AudioClip {
  public:
    static Result<std::shared_ptr<AudioClip>> LoadFromMemory(std::string name,
                                                             std::vector<uint8_t> bytes);
    static Result<std::shared_ptr<AudioClip>> LoadFromFile(const std::string& path);

    const std::string& Name() const { return name_; }
    AudioFormat Format() const { return format_; }
    int Channels() const { return channels_; }
    int Frequency() const { return frequency_; }
    int64_t Samples() const { return samples_; }  // per channel
    float Length() const { return frequency_ > 0 ? static_cast<float>(samples_) / frequency_ : 0; }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    uint64_t Id() const { return id_; }

  private:
    AudioClip() = default;
    std::string name_;
    AudioFormat format_ = AudioFormat::WAV;
    int channels_ = 0;
    int frequency_ = 0;
    int64_t samples_ = 0;
    std::vector<uint8_t> bytes_;
    uint64_t id_ = 0;
};

}  // namespace engine
