// The speaker on the host's sound device: bursts are synthesized, queued in a small ring that
// the device's callback drains, and the program is held for each burst's length on a steady
// clock, so that the pace is the original machine's with or without a sound device.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pc/hosts/shared/tone.h"

namespace pc {

// One producer (the program), one consumer (the audio callback), no locks.
class SampleRing {
  public:
    explicit SampleRing(std::size_t capacity) : samples_(capacity), limit_(capacity) {}
    std::size_t capacity() const { return limit_; }
    // Producer: holds no more than `samples` (up to the allocated capacity) from now on.
    void setLimit(std::size_t samples) { limit_ = std::min(samples, samples_.size()); }
    std::size_t size() const { return written_.load() - read_.load(); }
    // Producer: stores as many as fit and returns how many.
    std::size_t push(std::span<const std::int16_t> from);
    // Consumer: fills `into`, with silence past what is queued; returns the samples taken.
    std::size_t pop(std::span<std::int16_t> into);

  private:
    std::vector<std::int16_t> samples_;
    std::size_t limit_;
    std::atomic<std::uint64_t> written_{0}, read_{0};
};

// The producer's side: samples synthesized but not yet in the ring.
struct SpeakerFeed {
    explicit SpeakerFeed(std::size_t ringCapacity) : ring(ringCapacity) {}
    SampleRing ring;
    std::vector<std::int16_t> pending;
    std::size_t pendingFrom = 0;
    double phase = 0;  // carries burst boundaries from one burst to the next
    ToneCache tones;
};

void queueBurst(SpeakerFeed& feed, int halfPeriod, int periods);
void queueSilence(SpeakerFeed& feed, std::size_t samples);
// Moves pending samples into the ring as far as it has room; true when none is left.
bool feedRing(SpeakerFeed& feed);
std::size_t pendingSamples(const SpeakerFeed& feed);
void dropPending(SpeakerFeed& feed);

class SpeakerSound {
  public:
    // `enabled` false (PC_SOUND=off) opens no device. Without a device the pace stays.
    // With `openAtFirstBurst` nothing is probed until the first burst or `probe`, so that a
    // host can show itself first (a missing device can take a tenth of a second to be found
    // out).
    explicit SpeakerSound(bool enabled, bool openAtFirstBurst = false);
    // Looks for the device now, unless that was done: a host calls it once the person sees
    // something to read, so that the first tone does not wait for the search.
    void probe() {
        if (enabled_ && !failed_ && device_ == 0) openDevice();
    }
    ~SpeakerSound();
    SpeakerSound(const SpeakerSound&) = delete;
    SpeakerSound& operator=(const SpeakerSound&) = delete;

    // A burst in two steps, so that the host can draw in between without the drawing
    // adding to the burst's length: start takes the time and queues the sound, finish hands
    // the rest to the device and, when `block`, waits for the burst's end.
    void startBurst(int halfPeriod, int periods);
    void finishBurst(bool block);
    // The program waits for a person: once the last burst has sounded (after
    // kSuspendAfter), the device is closed, because an open device keeps waking its thread.
    // The next burst opens it again.
    static constexpr std::chrono::milliseconds kSuspendAfter{300};
    // Hands the device more of the last burst; true while some is left, when the host should
    // call again within kFlushEvery.
    static constexpr std::chrono::milliseconds kFlushEvery{2};
    bool flushing();
    bool deviceOpen() const { return device_ != 0; }
    void suspend();

  private:
    using Clock = std::chrono::steady_clock;
    bool openDevice();
    void setLead(std::size_t samples);
    void ranDry();
    void closeDevice();
    static void callback(void* self, Uint8* stream, int bytes);

    bool enabled_;
    bool failed_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::size_t buffer_ = 0;  // samples the device takes at a time, as it says
    std::size_t lead_ = 0;    // silence queued before the sound that starts after a pause
    std::unique_ptr<SpeakerFeed> feed_;
    Clock::time_point timelineEnd_{};
};

}  // namespace pc
