/*
 * Turns JSON recipes into interleaved stereo float samples and encodes those as WAV or Ogg Vorbis.
 * A recipe's layers are parsed and checked by ReadLayer, mixed additively by AddLayer, and scaled
 * by Normalise once everything is in the buffer. RenderSound sizes its buffer to the longest
 * layer, whereas RenderLoop fixes the length from the tempo and wraps tails round to the start.
 * The encoders need only the finished Buffer. Recipe faults are reported as exceptions, and no
 * changing state is kept between calls.
 */
#include "tools/pigmora-sound/Synth.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>

namespace pigmora::synth {
namespace {

constexpr double PI = 3.14159265358979323846;

// An absent key gives the fallback, but a key that is present with another type, null included,
// throws. Values pass through float, so whole numbers above 16777216 may be rounded.
float Num(const nlohmann::json& j, const char* key, float fallback) {
    if (!j.contains(key)) {
        return fallback;
    }
    if (!j[key].is_number()) {
        throw std::runtime_error(std::string("'") + key + "' must be a number");
    }
    return j[key].get<float>();
}

// Times are in seconds. ReadLayer supplies its own fallback for the numeric settings, so a default
// changed here matters there only for wave, f0 and f1; sustain, for example, is 1 here but 0 after
// parsing without the key.
struct Layer {
    std::string wave = "sine";
    double f0 = 440, f1 = 440;  // pitch sweep, exponential
    double sweep = -1;          // seconds the sweep takes (-1: the whole layer)
    double gain = 1;
    double delay = 0;
    double duration = 0.2;
    double attack = 0.005, hold = 0, decay = 0.1, sustain = 1, release = 0.05;
    // Cutoffs in Hz; 0 turns a filter off.
    double lowpass = 0, highpass = 0;
    double vibratoRate = 0, vibratoDepth = 0;  // Hz, semitones
    // The modulator runs at fmRatio times the current pitch, and fmIndex is its peak phase shift
    // in radians. A ratio of 0 turns it off.
    double fmRatio = 0, fmIndex = 0;
    // -1 is full left, 0 the centre and 1 full right.
    double pan = 0;
    double detune = 0;  // cents; a second voice detuned this much thickens the sound
    std::vector<std::pair<double, double>> harmonics;  // ratio, gain
    uint32_t seed = 1;
};

Layer ReadLayer(const nlohmann::json& j, double defaultDuration) {
    Layer l;
    if (j.contains("wave")) {
        l.wave = j["wave"].get<std::string>();
    }
    if (j.contains("freq")) {
        const auto& f = j["freq"];
        // Lets each end of a sweep be a note or a number: ["A4", 220] glides from 440 Hz down to
        // 220 Hz.
        auto one = [](const nlohmann::json& v) {
            return v.is_string() ? NoteFrequency(v.get<std::string>()) : v.get<double>();
        };
        if (f.is_array() && f.size() == 2) {
            l.f0 = one(f[0]);
            l.f1 = one(f[1]);
        } else if (f.is_number()) {
            l.f0 = l.f1 = f.get<double>();
        } else if (f.is_string()) {
            l.f0 = l.f1 = NoteFrequency(f.get<std::string>());
        } else {
            throw std::runtime_error("'freq' must be a number, a note or [from, to]");
        }
    }
    l.sweep = Num(j, "sweep", -1);
    l.gain = Num(j, "gain", 1);
    l.delay = Num(j, "delay", 0);
    l.duration = Num(j, "duration", static_cast<float>(defaultDuration));
    l.attack = Num(j, "attack", 0.005f);
    l.hold = Num(j, "hold", 0);
    l.decay = Num(j, "decay", 0.1f);
    l.sustain = Num(j, "sustain", 0);
    l.release = Num(j, "release", 0.05f);
    l.lowpass = Num(j, "lowpass", 0);
    l.highpass = Num(j, "highpass", 0);
    l.vibratoRate = Num(j, "vibratoRate", 0);
    l.vibratoDepth = Num(j, "vibratoDepth", 0);
    l.fmRatio = Num(j, "fmRatio", 0);
    l.fmIndex = Num(j, "fmIndex", 0);
    l.pan = Num(j, "pan", 0);
    l.detune = Num(j, "detune", 0);
    l.seed = static_cast<uint32_t>(Num(j, "seed", 1));
    if (j.contains("harmonics")) {
        for (const auto& h : j["harmonics"]) {
            l.harmonics.emplace_back(h.at(0).get<double>(), h.at(1).get<double>());
        }
    }
    // Checked here because Osc falls through to the saw for a name it does not know.
    static const char* waves[] = {"sine", "triangle", "square", "saw", "noise"};
    if (std::find(std::begin(waves), std::end(waves), l.wave) == std::end(waves)) {
        throw std::runtime_error("unknown wave '" + l.wave + "'");
    }
    // AddLayer divides f1 by f0 and raises the result to a power, so both pitches must be above
    // zero.
    if (l.duration <= 0 || l.duration > 60 || l.f0 <= 0 || l.f1 <= 0) {
        throw std::runtime_error("a layer needs a positive duration and frequency");
    }
    return l;
}

// Phase counts cycles, not radians. Taking off the floor brings it into 0 to 1 even when
// modulation makes it negative: -0.25 becomes 0.75.
double Osc(const std::string& wave, double phase) {
    double p = phase - std::floor(phase);
    if (wave == "sine") {
        return std::sin(2 * PI * p);
    }
    if (wave == "triangle") {
        // Starts at its peak: phase 0 gives 1, 0.25 gives 0 and 0.5 gives -1.
        return 4 * std::abs(p - 0.5) - 1;
    }
    if (wave == "square") {
        return p < 0.5 ? 0.8 : -0.8;
    }
    return 2 * p - 1;  // saw
}

// Linear attack, flat hold, then an exponential fall towards sustain. Decay is a time constant,
// not a full length: with sustain 0 and decay 0.1, about 0.37 is left after 0.1 s. Release
// multiplies whatever level has been reached, so there is no jump at the end of the duration.
double Envelope(const Layer& l, double t) {
    double e;
    if (t < l.attack) {
        e = t / std::max(1e-6, l.attack);
    } else if (t < l.attack + l.hold) {
        e = 1;
    } else {
        double d = t - l.attack - l.hold;
        // The lower bound on decay avoids dividing by zero; a decay of 0 drops to sustain almost
        // at once.
        e = l.sustain + (1 - l.sustain) * std::exp(-d / std::max(1e-4, l.decay));
    }
    if (t > l.duration) {
        e *= std::exp(-(t - l.duration) / std::max(1e-4, l.release));
    }
    return e;
}

// Adds one layer into `out` starting at frame `at`; samples past the end wrap to the start
// when `wrap` is set (loops).
void AddLayer(const Layer& l, Buffer& out, double at, bool wrap) {
    size_t frames = out.Frames();
    // After six release constants the release factor is about 0.0025, so cutting off there is
    // barely audible. LayerLength must use the same multiple, or RenderSound's buffer would cut
    // tails short.
    double total = l.duration + 6 * l.release;
    size_t n = static_cast<size_t>(total * SAMPLE_RATE);
    size_t start = static_cast<size_t>((at + l.delay) * SAMPLE_RATE);
    // A generator seeded per layer makes the noise repeat from one render to the next.
    std::mt19937 rng(l.seed);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    // Phases are accumulated sample by sample because the pitch moves; computing frequency times
    // time would make the phase jump during sweeps and vibrato.
    double phase = 0, phase2 = 0, fmPhase = 0;
    std::vector<double> hPhase(l.harmonics.size(), 0.0);
    double lp = 0, hpIn = 0, hpOut = 0;
    // One-pole filter coefficients. A low-pass value of 1 passes the input through, and a
    // high-pass value of 0 skips that stage.
    double lpA = l.lowpass > 0 ? 1 - std::exp(-2 * PI * l.lowpass / SAMPLE_RATE) : 1;
    double hpA = l.highpass > 0 ? std::exp(-2 * PI * l.highpass / SAMPLE_RATE) : 0;
    double sweep = l.sweep > 0 ? l.sweep : l.duration;
    // Equal-power panning: the squares of both gains sum to 1. The centre gives about 0.707 each
    // side, and -1 gives 1 and 0.
    double left = std::cos((l.pan + 1) * PI / 4), right = std::sin((l.pan + 1) * PI / 4);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / SAMPLE_RATE;
        // Capped at 1 so the pitch stays at f1 once the sweep is over. The sweep is even in
        // musical intervals: from 440 to 880 Hz, the halfway point is about 622 Hz.
        double k = std::min(1.0, t / sweep);
        double f = l.f0 * std::pow(l.f1 / l.f0, k);
        if (l.vibratoDepth > 0) {
            f *= std::pow(2.0, l.vibratoDepth * std::sin(2 * PI * l.vibratoRate * t) / 12.0);
        }
        double s;
        // Noise ignores pitch, modulation, detune and harmonics, but still goes through the
        // filters and envelope.
        if (l.wave == "noise") {
            s = uni(rng);
        } else {
            double fm = 0;
            if (l.fmRatio > 0) {
                fmPhase += f * l.fmRatio / SAMPLE_RATE;
                // Dividing by 2 pi converts radians to the cycles Osc expects.
                fm = l.fmIndex * std::sin(2 * PI * fmPhase) / (2 * PI);
            }
            phase += f / SAMPLE_RATE;
            s = Osc(l.wave, phase + fm);
            if (l.detune != 0) {
                phase2 += f * std::pow(2.0, l.detune / 1200.0) / SAMPLE_RATE;
                // Averaging the two voices keeps a detuned layer from getting louder than a single
                // one.
                s = 0.5 * (s + Osc(l.wave, phase2 + fm));
            }
            // Harmonics are sines whatever the layer's wave; they follow sweep and vibrato but not
            // the frequency modulation.
            for (size_t h = 0; h < l.harmonics.size(); ++h) {
                hPhase[h] += f * l.harmonics[h].first / SAMPLE_RATE;
                s += l.harmonics[h].second * std::sin(2 * PI * hPhase[h]);
            }
        }
        lp += lpA * (s - lp);
        s = lp;
        if (hpA > 0) {
            // Needs the previous input and output, so hpIn must be saved before `s` is
            // overwritten.
            double y = hpA * (hpOut + s - hpIn);
            hpIn = s;
            hpOut = y;
            s = y;
        }
        s *= Envelope(l, t) * l.gain;
        size_t frame = start + i;
        // With wrapping, frame 1003 of a 1000-frame loop lands on frame 3. The zero test guards
        // the modulo.
        if (frame >= frames) {
            if (!wrap || frames == 0) {
                break;
            }
            frame %= frames;
        }
        out.samples[frame * 2] += static_cast<float>(s * left);
        out.samples[frame * 2 + 1] += static_cast<float>(s * right);
    }
}

void Normalise(Buffer& b, float peak, float volume) {
    float m = 0;
    for (float s : b.samples) {
        m = std::max(m, std::abs(s));
    }
    float k = m > 1e-6f ? peak / m * volume : 0;
    for (float& s : b.samples) {
        s *= k;
    }
}

double LayerLength(const Layer& l) {
    return l.delay + l.duration + 6 * l.release;
}

}  // namespace

// Goes through the MIDI number, where A4 is 69 and 440 Hz. "Bb3" gives 11 - 1 = 10, then 12 * 4 +
// 10 = 58, about 233 Hz. Letters must be upper case, and a digit must follow the optional
// accidental, so negative octaves are refused.
double NoteFrequency(const std::string& note) {
    static const std::map<char, int> base = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5},
                                             {'G', 7}, {'A', 9}, {'B', 11}};
    if (note.size() < 2 || base.count(note[0]) == 0) {
        throw std::runtime_error("bad note '" + note + "'");
    }
    int semi = base.at(note[0]);
    size_t i = 1;
    if (note[i] == '#') {
        ++semi;
        ++i;
    } else if (note[i] == 'b') {
        --semi;
        ++i;
    }
    if (i >= note.size() || !std::isdigit(static_cast<unsigned char>(note[i]))) {
        throw std::runtime_error("bad note '" + note + "'");
    }
    int octave = std::stoi(note.substr(i));
    int midi = 12 * (octave + 1) + semi;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Buffer RenderSound(const nlohmann::json& recipe) {
    if (!recipe.contains("layers") || !recipe["layers"].is_array()) {
        throw std::runtime_error("a sound needs 'layers'");
    }
    std::vector<Layer> layers;
    double length = 0;
    for (const auto& j : recipe["layers"]) {
        // The recipe's own duration is the default for layers that set none.
        layers.push_back(ReadLayer(j, Num(recipe, "duration", 0.2f)));
        length = std::max(length, LayerLength(layers.back()));
    }
    Buffer b;
    // The two extra samples are one spare frame, so an empty layer list still yields a silent
    // frame.
    b.samples.assign(static_cast<size_t>(length * SAMPLE_RATE) * 2 + 2, 0.0f);
    for (const Layer& l : layers) {
        AddLayer(l, b, 0, false);
    }
    Normalise(b, 0.9f, Num(recipe, "volume", 1.0f));
    return b;
}

// Each track's pattern is a row of step tokens: "." rests, "-" lengthens the note before it, "+"
// joins chord notes, "x" plays the layers at their own pitch, and "|" is only a visual divider.
Buffer RenderLoop(const nlohmann::json& recipe) {
    double bpm = Num(recipe, "bpm", 100);
    int beatsPerBar = static_cast<int>(Num(recipe, "beatsPerBar", 4));
    int stepsPerBeat = static_cast<int>(Num(recipe, "stepsPerBeat", 2));
    int bars = static_cast<int>(Num(recipe, "bars", 4));
    if (bpm < 30 || bpm > 300 || beatsPerBar < 1 || stepsPerBeat < 1 || bars < 1 || bars > 64) {
        throw std::runtime_error("bad tempo or length");
    }
    // At 100 bpm with 2 steps per beat a step is 0.3 s; 4 bars of 4 beats make 32 steps, or 9.6 s.
    double step = 60.0 / bpm / stepsPerBeat;
    int steps = bars * beatsPerBar * stepsPerBeat;
    Buffer b;
    // The total is rounded once, so rounding does not build up over steps, and doubling afterwards
    // keeps whole stereo frames.
    b.samples.assign(static_cast<size_t>(std::llround(steps * step * SAMPLE_RATE)) * 2, 0.0f);
    const auto& instruments = recipe.at("instruments");
    for (const auto& track : recipe.at("tracks")) {
        const auto& inst = instruments.at(track.at("instrument").get<std::string>());
        std::vector<std::string> tokens;
        std::istringstream in(track.at("pattern").get<std::string>());
        for (std::string t; in >> t;) {
            if (t != "|") {
                tokens.push_back(t);
            }
        }
        // An empty pattern would make the modulo below divide by zero.
        if (tokens.empty()) {
            continue;
        }
        double gain = Num(track, "gain", 1);
        double pan = Num(track, "pan", 0);
        double legato = Num(track, "legato", 0.9f);
        for (int s = 0; s < steps; ++s) {
            const std::string& tok = tokens[s % tokens.size()];
            if (tok == "." || tok == "-") {
                continue;
            }
            int len = 1;
            // Ties carry over from one repeat of the pattern to the next but stop at the loop's
            // end. "C4 - - ." has length 3, which at 0.3 s steps and 0.9 legato lasts 0.81 s
            // before its release.
            while (s + len < steps && tokens[(s + len) % tokens.size()] == "-") {
                ++len;
            }
            std::vector<std::string> notes;
            std::stringstream chord(tok);
            for (std::string n; std::getline(chord, n, '+');) {
                notes.push_back(n);
            }
            for (const auto& n : notes) {
                for (const auto& lj : inst.at("layers")) {
                    Layer l = ReadLayer(lj, len * step * legato);
                    // Set again after parsing so that the pattern decides the length even if the
                    // layer has its own duration.
                    l.duration = len * step * legato;
                    if (n != "x") {
                        double f = NoteFrequency(n);
                        double ratio = Num(lj, "ratio", 1);
                        double sweepTo = Num(lj, "sweepRatio", 1);
                        // Replaces the layer's pitch: ratio 2 plays an octave above the note, and
                        // sweepRatio 0.5 makes it fall an octave.
                        l.f0 = f * ratio;
                        l.f1 = f * ratio * sweepTo;
                    }
                    // Chord notes share the level by square root, so each note of a four-note
                    // chord plays at half gain.
                    l.gain *= gain / std::sqrt(static_cast<double>(notes.size()));
                    l.pan = std::clamp(l.pan + pan, -1.0, 1.0);
                    // Varies the noise by step so that repeated hits differ, yet the same recipe
                    // still gives the same seeds.
                    l.seed = static_cast<uint32_t>(s * 7919 + l.seed);
                    // Wrapping puts the tails of late notes at the loop's start, where they are
                    // heard when it comes round again.
                    AddLayer(l, b, s * step, true);
                }
            }
        }
    }
    Normalise(b, 0.85f, Num(recipe, "volume", 1.0f));
    return b;
}

// Writes 16-bit PCM behind a 44-byte header. Channels must be 1, which averages left and right, or
// 2, as `vals` holds two entries.
std::vector<uint8_t> EncodeWav(const Buffer& b, int channels) {
    size_t frames = b.Frames();
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<uint8_t>(v >> (8 * i)));
        }
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    // Byte by byte: GCC 12 at -O3 misreads a braced insert into an empty vector as an overflow.
    auto tag = [&](const char* text) {
        for (; *text != '\0'; ++text) {
            out.push_back(static_cast<uint8_t>(*text));
        }
    };
    uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
    out.reserve(44 + dataBytes);
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field, hence 36 and not 44. For 100 stereo
    // frames the data is 400 bytes and this field 436.
    u32(36 + dataBytes);
    tag("WAVEfmt ");
    u32(16);
    u16(1);
    u16(static_cast<uint16_t>(channels));
    u32(SAMPLE_RATE);
    u32(SAMPLE_RATE * channels * 2);
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    tag("data");
    u32(dataBytes);
    for (size_t f = 0; f < frames; ++f) {
        float l = b.samples[f * 2], r = b.samples[f * 2 + 1];
        float vals[2] = {channels == 1 ? 0.5f * (l + r) : l, r};
        for (int c = 0; c < channels; ++c) {
            // Clamping comes before the narrowing cast, since a larger value would wrap to the
            // opposite sign.
            int v = static_cast<int>(std::lround(std::clamp(vals[c], -1.0f, 1.0f) * 32767.0f));
            u16(static_cast<uint16_t>(static_cast<int16_t>(v)));
        }
    }
    return out;
}

std::vector<uint8_t> EncodeOgg(const Buffer& b, float quality) {
    std::vector<uint8_t> out;
    vorbis_info vi;
    vorbis_info_init(&vi);
    // The throw would skip the cleanup at the end, so `vi` is cleared first.
    if (vorbis_encode_init_vbr(&vi, 2, SAMPLE_RATE, quality) != 0) {
        vorbis_info_clear(&vi);
        throw std::runtime_error("the Ogg Vorbis encoder cannot be set up");
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "pigmora-sound");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x5069676d);
    ogg_packet header, comm, code;
    // A Vorbis stream must begin with these three packets in this order; a decoder cannot start
    // without them.
    vorbis_analysis_headerout(&vd, &vc, &header, &comm, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comm);
    ogg_stream_packetin(&os, &code);
    ogg_page og;
    // Copies the page at once, because its pointers refer to memory the Ogg stream reuses.
    auto emit = [&](const ogg_page& p) {
        out.insert(out.end(), p.header, p.header + p.header_len);
        out.insert(out.end(), p.body, p.body + p.body_len);
    };
    // Flushing forces out a part-filled page, so audio starts on a fresh page as the Vorbis
    // mapping requires.
    while (ogg_stream_flush(&os, &og) != 0) {
        emit(og);
    }
    size_t frames = b.Frames();
    size_t pos = 0;
    bool eos = false;
    while (!eos) {
        // 10000 frames go in as 4096, 4096 and 1808; the next pass gets 0, which tells the encoder
        // that the input has ended.
        size_t n = std::min<size_t>(4096, frames - pos);
        if (n == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            // The library owns this buffer and wants one array per channel, so the interleaved
            // samples are split here.
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(n));
            for (size_t i = 0; i < n; ++i) {
                buf[0][i] = b.samples[(pos + i) * 2];
                buf[1][i] = b.samples[(pos + i) * 2 + 1];
            }
            vorbis_analysis_wrote(&vd, static_cast<int>(n));
            pos += n;
        }
        // The encoder holds samples back until a block is complete, so one chunk may yield no
        // block or several.
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op) != 0) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0) {
                    emit(og);
                    if (ogg_page_eos(&og) != 0) {
                        eos = true;
                    }
                }
            }
        }
        // Writes out what is left after the end marker and stops the loop even if no end-of-stream
        // page was seen; later passes would have no more input to add.
        if (n == 0 && !eos) {
            while (ogg_stream_flush(&os, &og) != 0) {
                emit(og);
            }
            eos = true;
        }
    }
    // Torn down in reverse order of setup: the block and DSP state refer to `vi`, so it goes last.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

}  // namespace pigmora::synth
