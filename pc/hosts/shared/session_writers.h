// Internal to pc/: the files a session writes as the program runs (trace and WAV).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// The trace: one event a line, to a file, to memory, or both.
class TraceWriter {
  public:
    TraceWriter() = default;
    TraceWriter(const TraceWriter&) = delete;
    TraceWriter& operator=(const TraceWriter&) = delete;
    ~TraceWriter();

    // Truncates the file; false when it cannot be written.
    bool openFile(const std::string& path);
    void keepInMemory() { keep_ = true; }
    void line(std::string_view text);
    // Hands what is written so far to the file; false once a write has failed.
    bool flush();
    const std::string& text() const { return text_; }

  private:
    std::FILE* file_ = nullptr;
    bool failed_ = false;
    bool keep_ = false;
    std::string text_;
};

// A WAV file, mono, 16-bit, 44,100 Hz, written as the samples come; the header's sizes are
// filled in by finish().
class WavWriter {
  public:
    WavWriter() = default;
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;
    ~WavWriter();

    bool open(const std::string& path);
    // Appends zero samples until `count` samples are written in all.
    void silenceUntil(std::int64_t count);
    void append(std::span<const std::int16_t> samples);
    std::int64_t samples() const { return samples_; }
    // Completes the header and closes the file; false when anything failed to be written.
    bool finish();

    // What a burst needs of the stream: the samples written and how far the last sample
    // lies past the end of the last burst (in samples, 0 to 1).
    double phase = 0;

  private:
    void writeHeader(std::uint32_t dataBytes);
    std::FILE* file_ = nullptr;
    std::int64_t samples_ = 0;
    bool failed_ = false;
};

}  // namespace pc
