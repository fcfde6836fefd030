/*
 * Turns encoded WAV or Ogg Vorbis bytes into a clip whose channels, rate and length are known,
 * without keeping any decoded audio. LoadFromFile reads the file and hands over to LoadFromMemory,
 * which picks a parser by the first four bytes. The parsers only measure: they fill the clip's
 * numbers or return an error, and a clip reaches the caller only after its parser succeeded. The
 * Ogg parser reads the same memory through callbacks that imitate a file.
 */
#include "engine/audio/AudioClip.h"

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <iterator>

namespace engine {
namespace {
// Ids start at 1, so 0, the field's default, is never given to a loaded clip. The counter is
// atomic, so clips made on different threads still get different ids.
std::atomic<uint64_t> g_nextClipId{1};

// Builds the little-endian value byte by byte, so neither the alignment of p nor the host's byte
// order matters. The caller makes sure that four bytes are there.
uint32_t U32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Walks the RIFF chunks of a WAV file; every size is checked against the bytes there are.
Status ParseWav(const std::vector<uint8_t>& b, int& channels, int& frequency, int64_t& samples) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        return MakeError("not a WAV file");
    }
    size_t pos = 12;
    int bits = 0, format = 0;
    bool haveFmt = false;
    // Each chunk has an 8-byte header, a tag and a size. The condition guarantees a whole header,
    // so `left` below cannot wrap around.
    while (pos + 8 <= b.size()) {
        uint32_t size = U32(b.data() + pos + 4);
        const uint8_t* body = b.data() + pos + 8;
        size_t left = b.size() - pos - 8;
        if (std::memcmp(b.data() + pos, "fmt ", 4) == 0) {
            if (size < 16 || size > left) {
                return MakeError("WAV format chunk is truncated");
            }
            format = U16(body);
            channels = U16(body + 2);
            frequency = static_cast<int>(U32(body + 4));
            bits = U16(body + 14);
            haveFmt = true;
        } else if (std::memcmp(b.data() + pos, "data", 4) == 0) {
            // The length is computed from the format fields, so they must have been read by now.
            if (!haveFmt) {
                return MakeError("WAV data comes before its format");
            }
            if (size > left) {
                return MakeError("WAV data is truncated");
            }
            // Besides refusing odd encodings, these limits keep the divisor below at 1 or more: at
            // least one channel of at least one byte.
            if ((format != 1 && format != 3) || channels < 1 || channels > 8 || frequency < 1000 ||
                frequency > 384000 || (bits != 8 && bits != 16 && bits != 24 && bits != 32)) {
                return MakeError("unsupported WAV encoding");
            }
            // Counts samples per channel: 176400 bytes of 16-bit stereo are 176400 / (2 * 2) =
            // 44100.
            samples = static_cast<int64_t>(size) / (channels * (bits / 8));
            return {};
        }
        if (size > left) {
            return MakeError("WAV chunk is truncated");
        }
        // Chunks are padded to an even length and the size leaves the padding out: a size of 5
        // moves on by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
    return MakeError("WAV file has no data");
}

struct MemoryReader {
    const std::vector<uint8_t>* bytes;
    size_t pos = 0;
};
size_t ReadCb(void* out, size_t size, size_t count, void* src) {
    auto* r = static_cast<MemoryReader*>(src);
    size_t want = size * count;
    // Cannot wrap, because SeekCb and the clamped read below keep pos within the buffer.
    size_t left = r->bytes->size() - r->pos;
    size_t n = std::min(want, left);
    std::memcpy(out, r->bytes->data() + r->pos, n);
    r->pos += n;
    // Like fread, reports whole items rather than bytes.
    return size == 0 ? 0 : n / size;
}
int SeekCb(void* src, ogg_int64_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(src);
    int64_t base = whence == SEEK_SET   ? 0
                   : whence == SEEK_CUR ? static_cast<int64_t>(r->pos)
                                        : static_cast<int64_t>(r->bytes->size());
    int64_t p = base + offset;
    // Seeking exactly to the end is allowed, which is how a reader learns the size. A refused seek
    // leaves the position as it was.
    if (p < 0 || p > static_cast<int64_t>(r->bytes->size())) {
        return -1;
    }
    r->pos = static_cast<size_t>(p);
    return 0;
}
long TellCb(void* src) {
    return static_cast<long>(static_cast<MemoryReader*>(src)->pos);
}

Status ParseOgg(const std::vector<uint8_t>& b, int& channels, int& frequency, int64_t& samples) {
    MemoryReader reader{&b};
    OggVorbis_File vf;
    // There is no close callback: the reader lives on this stack and the bytes belong to the
    // caller.
    ov_callbacks cb{ReadCb, SeekCb, nullptr, TellCb};
    if (ov_open_callbacks(&reader, &vf, nullptr, 0, cb) != 0) {
        return MakeError("not a readable Ogg Vorbis stream");
    }
    vorbis_info* info = ov_info(&vf, -1);
    ogg_int64_t total = ov_pcm_total(&vf, -1);
    Status st;
    if (info == nullptr || total < 0 || info->channels < 1 || info->rate < 1000) {
        st = MakeError("Ogg Vorbis stream has no usable audio");
    } else {
        channels = info->channels;
        frequency = static_cast<int>(info->rate);
        samples = total;
    }
    // Both branches come through here, so the decoder's memory is released on error too. `info`
    // belongs to vf, which is why its fields are copied out first.
    ov_clear(&vf);
    return st;
}
}  // namespace

Result<std::shared_ptr<AudioClip>> AudioClip::LoadFromMemory(std::string name,
                                                             std::vector<uint8_t> bytes) {
    std::shared_ptr<AudioClip> c(new AudioClip());
    Status st;
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0) {
        c->format_ = AudioFormat::OGG;
        st = ParseOgg(bytes, c->channels_, c->frequency_, c->samples_);
    } else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0) {
        c->format_ = AudioFormat::WAV;
        st = ParseWav(bytes, c->channels_, c->frequency_, c->samples_);
    } else {
        st = MakeError("unknown audio format (WAV or Ogg Vorbis expected)");
    }
    // The bytes are moved into the clip only after parsing, since the parsers read them from the
    // local vector.
    if (!st) {
        return Error{"sound '" + name + "': " + st.GetError().message};
    }
    c->name_ = std::move(name);
    c->bytes_ = std::move(bytes);
    c->id_ = g_nextClipId++;
    return c;
}

Result<std::shared_ptr<AudioClip>> AudioClip::LoadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return Error{"sound '" + path + "' cannot be opened"};
    }
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    std::string name = path;
    // The folder is cut off before the extension, so a dot in a folder name does no harm:
    // "v1.2/click.wav" becomes "click.wav", then "click".
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) {
        name = name.substr(slash + 1);
    }
    if (auto dot = name.find_last_of('.'); dot != std::string::npos) {
        name = name.substr(0, dot);
    }
    return LoadFromMemory(std::move(name), std::move(bytes));
}

}  // namespace engine
