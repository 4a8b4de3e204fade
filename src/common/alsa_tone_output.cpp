#include "common/alsa_tone_output.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

namespace velora {
namespace {

constexpr unsigned kSampleRate = 48000;
constexpr unsigned kLatencyUs = 50000;
constexpr double kAmplitude = 0.3 * 32767;
// Short fades at both ends keep the tone free of clicks.
constexpr unsigned kFadeSamples = kSampleRate / 200;

// ALSA prints to stderr when there is no sound card; a missing device is an
// expected case here (the tone becomes a silent wait), not an error.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using Pcm = std::unique_ptr<snd_pcm_t, PcmCloser>;

Pcm OpenDefaultDevice() {
    snd_pcm_t* raw = nullptr;
    // Opened without blocking so a busy device fails at once instead of
    // holding the tone; writes then block as usual.
    if (snd_pcm_open(&raw, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return {};
    Pcm pcm(raw);
    if (snd_pcm_nonblock(pcm.get(), 0) < 0) return {};
    if (snd_pcm_set_params(pcm.get(), SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kSampleRate, 1,
                           kLatencyUs) < 0) {
        return {};
    }
    return pcm;
}

std::vector<std::int16_t> SineWave(std::uint16_t frequency, std::uint32_t durationMs) {
    const std::size_t count = static_cast<std::size_t>(kSampleRate) * durationMs / 1000;
    const std::size_t fade = std::min<std::size_t>(kFadeSamples, count / 2);
    std::vector<std::int16_t> samples(count);
    const double step = 2 * std::numbers::pi * frequency / kSampleRate;
    for (std::size_t i = 0; i < count; ++i) {
        double gain = 1.0;
        if (i < fade) gain = static_cast<double>(i) / fade;
        if (count - i <= fade) gain = std::min(gain, static_cast<double>(count - i - 1) / fade);
        samples[i] = static_cast<std::int16_t>(std::lround(kAmplitude * gain * std::sin(step * i)));
    }
    return samples;
}

bool WriteAll(snd_pcm_t* pcm, const std::vector<std::int16_t>& samples) {
    std::size_t done = 0;
    while (done < samples.size()) {
        snd_pcm_sframes_t written = snd_pcm_writei(pcm, samples.data() + done, samples.size() - done);
        if (written < 0) written = snd_pcm_recover(pcm, static_cast<int>(written), 1);
        if (written < 0) return false;
        done += static_cast<std::size_t>(written);
    }
    return snd_pcm_drain(pcm) >= 0;
}

void PlayOnDevice(std::uint16_t frequency, std::uint32_t durationMs) {
    const Pcm pcm = OpenDefaultDevice();
    if (!pcm) return;
    WriteAll(pcm.get(), SineWave(frequency, durationMs));
}

}  // namespace

AlsaToneOutput::AlsaToneOutput() {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(IgnoreAlsaMessage); });
}

void AlsaToneOutput::Play(std::uint16_t frequency, std::uint32_t durationMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(durationMs);
    // Frequency 1 is a pause; nothing above half the sample rate can be played.
    if (frequency > 1 && frequency <= kSampleRate / 2 && durationMs > 0) {
        PlayOnDevice(frequency, durationMs);
    }
    // Whatever the device did, the tone lasts its duration.
    std::this_thread::sleep_until(end);
}

}  // namespace velora
