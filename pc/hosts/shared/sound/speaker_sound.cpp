#include "pc/hosts/shared/sound/speaker_sound.h"

#include <dlfcn.h>

#include <algorithm>
#include <iostream>
#include <thread>

#include "pc/devices/speaker.h"
#include "pc/hosts/shared/tone.h"

namespace pc {

std::size_t SampleRing::push(std::span<const std::int16_t> from) {
    const std::uint64_t written = written_.load(std::memory_order_relaxed);
    const std::uint64_t read = read_.load(std::memory_order_acquire);
    const std::size_t room = samples_.size() - static_cast<std::size_t>(written - read);
    const std::size_t count = std::min(room, from.size());
    for (std::size_t i = 0; i < count; ++i) samples_[(written + i) % samples_.size()] = from[i];
    written_.store(written + count, std::memory_order_release);
    return count;
}

std::size_t SampleRing::pop(std::span<std::int16_t> into) {
    const std::uint64_t read = read_.load(std::memory_order_relaxed);
    const std::uint64_t written = written_.load(std::memory_order_acquire);
    const std::size_t count = std::min(static_cast<std::size_t>(written - read), into.size());
    for (std::size_t i = 0; i < count; ++i) into[i] = samples_[(read + i) % samples_.size()];
    std::fill(into.begin() + static_cast<std::ptrdiff_t>(count), into.end(), std::int16_t{0});
    read_.store(read + count, std::memory_order_release);
    return count;
}

void queueBurst(SpeakerFeed& feed, int halfPeriod, int periods) {
    appendCachedBurst(feed.tones, halfPeriod, periods, feed.phase, feed.pending);
}

void queueSilence(SpeakerFeed& feed, std::size_t samples) {
    feed.pending.insert(feed.pending.end(), samples, std::int16_t{0});
}

void dropPending(SpeakerFeed& feed) {
    feed.pending.clear();
    feed.pendingFrom = 0;
}

std::size_t pendingSamples(const SpeakerFeed& feed) {
    return feed.pending.size() - feed.pendingFrom;
}

bool feedRing(SpeakerFeed& feed) {
    const std::span<const std::int16_t> rest(feed.pending.data() + feed.pendingFrom,
                                             pendingSamples(feed));
    feed.pendingFrom += feed.ring.push(rest);
    if (feed.pendingFrom < feed.pending.size()) {
        if (feed.pendingFrom >= kSampleRate) {  // behind for long: keep the vector small
            feed.pending.erase(
                feed.pending.begin(),
                feed.pending.begin() + static_cast<std::ptrdiff_t>(feed.pendingFrom));
            feed.pendingFrom = 0;
        }
        return false;
    }
    feed.pending.clear();
    feed.pendingFrom = 0;
    return true;
}

namespace {

// Samples a callback, about 23 ms: about one thinking tone, so that the device's thread wakes
// about once a tone.
constexpr int kDeviceBuffer = 1024;
// The lead is two device buffers. Some sound servers take several buffers at once; when the
// ring runs dry the lead doubles, up to this.
constexpr std::size_t kMaxLead = 4096;
// Beyond the lead the ring has room for a whole thinking tone (the longest is 36 ms), so that
// the program hands a tone over at once and sleeps once for it.
constexpr std::size_t kToneRoom = 1600;
// A burst that starts this soon after the last one ended follows it on the program's clock:
// the program only took the time to draw between them.
constexpr auto kContinueWithin = std::chrono::milliseconds(2);
// Sound the device has not taken yet waits outside the ring, up to this much (100 ms); a
// device that falls further behind (one slow to start, or stalled) loses the oldest.
constexpr std::size_t kMaxBacklog = 4410;

std::chrono::steady_clock::duration samplesTime(std::size_t samples) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(samples) / kSampleRate));
}

// The sound library prints its own lines about a missing sound card on standard error;
// the host says it once, in one line of its own.
void ignoreSoundLibraryError(const char*, int, const char*, int, const char*, ...) {}

void silenceSoundLibrary() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return;
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(library, "snd_lib_error_set_handler")))
        set(&ignoreSoundLibraryError);
    dlclose(library);
}

// One plain line: the sound library's own words name its drivers and devices, not the cause.
constexpr const char* kNoSoundLine = "no sound device: the speaker is silent\n";

}  // namespace

SpeakerSound::SpeakerSound(bool enabled, bool openAtFirstBurst) : enabled_(enabled) {
    if (enabled_ && !openAtFirstBurst) openDevice();
}

SpeakerSound::~SpeakerSound() {
    closeDevice();
}

bool SpeakerSound::openDevice() {
    // The audio subsystem lives only while the device is open: some of its drivers keep a
    // thread that looks for new devices now and then.
    silenceSoundLibrary();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::cerr << kNoSoundLine;
        failed_ = true;
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kDeviceBuffer;
    want.callback = &SpeakerSound::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (device_ == 0) {
        std::cerr << kNoSoundLine;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        failed_ = true;
        return false;
    }
    // The device starts on an empty ring, with what was learnt of its appetite.
    // The tones made stay for the next opening.
    auto feed = std::make_unique<SpeakerFeed>(kMaxLead + kToneRoom);
    if (feed_) feed->tones = std::move(feed_->tones);
    feed_ = std::move(feed);
    buffer_ = std::min<std::size_t>(have.samples, kMaxLead / 3);
    setLead(std::max(lead_, 2 * buffer_));
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SpeakerSound::setLead(std::size_t samples) {
    lead_ = std::min(samples, kMaxLead);
    feed_->ring.setLimit(lead_ + std::max(lead_ / 3, kToneRoom));
}

void SpeakerSound::ranDry() {
    if (lead_ < kMaxLead) setLead(2 * lead_);
}

void SpeakerSound::closeDevice() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
}

void SpeakerSound::suspend() {
    closeDevice();
}

void SpeakerSound::callback(void* self, Uint8* stream, int bytes) {
    auto* sound = static_cast<SpeakerSound*>(self);
    sound->feed_->ring.pop(
        std::span<std::int16_t>(reinterpret_cast<std::int16_t*>(stream), bytes / 2));
}

void SpeakerSound::startBurst(int halfPeriod, int periods) {
    probe();
    const auto now = Clock::now();
    const bool fresh = now > timelineEnd_ + kContinueWithin;
    const auto start = fresh ? now : timelineEnd_;
    timelineEnd_ = start + std::chrono::duration_cast<Clock::duration>(
                               std::chrono::duration<double>(burstSeconds(halfPeriod, periods)));
    if (device_ == 0) return;
    SpeakerFeed& feed = *feed_;
    if (feed.ring.size() + pendingSamples(feed) == 0) {
        // Following on the last burst, sound should still be queued: the device took more
        // at once than the lead holds.
        if (!fresh) ranDry();
        // Sound starts a little behind the program's clock, so that the program can always
        // hand over the next burst before the device needs it. While sound is still queued,
        // the next burst follows it directly.
        queueSilence(feed, lead_);
    }
    queueBurst(feed, halfPeriod, periods);
    if (pendingSamples(feed) > kMaxBacklog) feed.pendingFrom = feed.pending.size() - kMaxBacklog;
    feedRing(feed);
}

void SpeakerSound::finishBurst(bool block) {
    if (!block) {
        // On the virtual clock nothing waits: what does not fit is not heard.
        if (device_ != 0) dropPending(*feed_);
        return;
    }
    // The program keeps the original machine's pace on the steady clock; meanwhile the
    // ring is topped up. What the device has not taken by the end waits for the next burst
    // (or for the host's wait for a key).
    for (;;) {
        const bool fed = device_ == 0 || feedRing(*feed_);
        const auto now = Clock::now();
        if (now >= timelineEnd_) return;
        if (fed) {
            std::this_thread::sleep_until(timelineEnd_);
            return;
        }
        if (feed_->ring.size() == 0) ranDry();
        const auto quarter = samplesTime(feed_->ring.capacity() / 4);
        std::this_thread::sleep_for(std::min<Clock::duration>(timelineEnd_ - now, quarter));
    }
}

bool SpeakerSound::flushing() {
    if (device_ == 0 || feedRing(*feed_)) return false;
    return true;
}

}  // namespace pc
