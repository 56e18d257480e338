#include "pc/window/speaker_sound.h"

#include <algorithm>
#include <iostream>
#include <thread>

#include "pc/speaker.h"
#include "pc/tone.h"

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
    synthesizeBurst(halfPeriod, periods, feed.phase, feed.pending);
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
    if (feed.pendingFrom < feed.pending.size()) return false;
    feed.pending.clear();
    feed.pendingFrom = 0;
    return true;
}

namespace {

constexpr int kDeviceBuffer = 256;  // samples a callback, about 6 ms
// The ring holds about 20 ms: a lead of three device buffers and one more. Some sound
// servers take several buffers at once; when the ring runs dry the lead doubles, up to this.
constexpr std::size_t kMaxLead = 4096;
// A burst that starts this soon after the last one ended follows it on the program's clock:
// the program only took the time to draw between them.
constexpr auto kContinueWithin = std::chrono::milliseconds(2);
// How long the program may wait, in all, for a newly opened device to start taking sound.
constexpr auto kStartAllowance = std::chrono::milliseconds(100);

std::chrono::steady_clock::duration samplesTime(std::size_t samples) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(samples) / kSampleRate));
}

}  // namespace

SpeakerSound::SpeakerSound(bool enabled) : enabled_(enabled) {
    if (!enabled_) return;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::cerr << "no sound (" << SDL_GetError() << "): the speaker is silent\n";
        failed_ = true;
        return;
    }
    subsystem_ = true;
    openDevice();
}

SpeakerSound::~SpeakerSound() {
    closeDevice();
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SpeakerSound::openDevice() {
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
        std::cerr << "no sound device (" << SDL_GetError() << "): the speaker is silent\n";
        failed_ = true;
        return false;
    }
    // The device starts on an empty ring, with what was learnt of its appetite.
    feed_ = std::make_unique<SpeakerFeed>(kMaxLead * 2);
    buffer_ = std::min<std::size_t>(have.samples, kMaxLead / 3);
    setLead(std::max(lead_, 3 * buffer_));
    startAllowance_ = kStartAllowance;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SpeakerSound::setLead(std::size_t samples) {
    lead_ = std::min(samples, kMaxLead);
    lowWater_ = lead_ / 3 + lead_ / 12;
    feed_->ring.setLimit(lead_ + lead_ / 3);
}

void SpeakerSound::ranDry() {
    if (lead_ < kMaxLead) setLead(2 * lead_);
}

void SpeakerSound::closeDevice() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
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
    if (enabled_ && !failed_ && device_ == 0) openDevice();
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
    feedRing(feed);
}

void SpeakerSound::finishBurst(bool block) {
    if (device_ != 0) {
        SpeakerFeed& feed = *feed_;
        // Without blocking (a run on the virtual clock) nothing waits: what does not fit
        // is not heard.
        if (!block) dropPending(feed);
        while (!feedRing(feed)) {
            // A device that has just been opened may take a while to start: the program
            // waits for it, that once, a little. A device that stalls later loses the sound
            // it could not take in time, so that the program keeps its pace.
            const auto now = Clock::now();
            if (now >= timelineEnd_ + startAllowance_) {
                dropPending(feed);
                break;
            }
            const std::size_t wait = std::min(pendingSamples(feed), feed.ring.capacity() / 4);
            std::this_thread::sleep_for(
                std::max<Clock::duration>(samplesTime(wait), std::chrono::milliseconds(1)));
            if (feed.ring.size() == 0) ranDry();
        }
        const auto now = Clock::now();
        if (now > timelineEnd_) {
            startAllowance_ -= std::min<Clock::duration>(startAllowance_, now - timelineEnd_);
        }
    }
    if (!block) return;
    if (device_ == 0) {
        std::this_thread::sleep_until(timelineEnd_);
        return;
    }
    // A device whose clock runs ahead of ours would drain the ring before the next burst
    // comes: then its clock sets the pace (as it does, through the ring, when it is slower).
    while (feed_->ring.size() > lowWater_) {
        const auto now = Clock::now();
        if (now >= timelineEnd_) break;
        std::this_thread::sleep_for(
            std::min<Clock::duration>(timelineEnd_ - now, std::chrono::milliseconds(1)));
    }
}

}  // namespace pc
