/*
 * Turns a run's events into text lines and its sound into 16-bit little-endian PCM, both through C
 * stdio. Trace lines go to a file, to a string or to both, independently of each other. The WAV
 * side writes a header with zero sizes first, streams samples behind it while counting them, and
 * rewrites the header once the total is known. In both writers a failed write sets a flag that
 * stays set, so the caller can learn of it at the end.
 */
#include "pc/hosts/shared/session_writers.h"

#include <algorithm>
#include <array>
#include <limits>

#include "pc/hosts/shared/tone.h"

namespace pc {

TraceWriter::~TraceWriter() {
    if (file_) std::fclose(file_);
}

bool TraceWriter::openFile(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    return file_ != nullptr;
}

void TraceWriter::line(std::string_view text) {
    // After a failed write the file gets nothing more, while the copy in memory goes on growing.
    if (file_ && !failed_) {
        failed_ = std::fwrite(text.data(), 1, text.size(), file_) != text.size() ||
                  std::fputc('\n', file_) == EOF;
    }
    if (keep_) {
        text_ += text;
        text_ += '\n';
    }
}

bool TraceWriter::flush() {
    if (!file_) return true;
    if (!failed_) failed_ = std::fflush(file_) != 0;
    return !failed_;
}

namespace {

// A RIFF file's sizes are 32-bit: the data stops where they would overflow.
constexpr std::int64_t kMaxSamples = (std::numeric_limits<std::uint32_t>::max() - 36) / 2;

// Lowest byte first whatever the host's byte order: 0xAC44 in 4 bytes becomes 44 AC 00 00.
void putLittle(std::array<unsigned char, 44>& header, std::size_t at, std::uint32_t value,
               int bytes) {
    for (int i = 0; i < bytes; ++i) header[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

WavWriter::~WavWriter() {
    if (file_) std::fclose(file_);
}

bool WavWriter::open(const std::string& path) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) return false;
    // Leaves the file position at byte 44, where the first samples go.
    writeHeader(0);
    return !failed_;
}

void WavWriter::writeHeader(std::uint32_t dataBytes) {
    std::array<unsigned char, 44> h{};
    const auto tag = [&](std::size_t at, const char* four) {
        std::copy(four, four + 4, h.begin() + static_cast<std::ptrdiff_t>(at));
    };
    tag(0, "RIFF");
    // Counts what follows these first 8 bytes: 1000 samples are 2000 data bytes, so 2036.
    putLittle(h, 4, 36 + dataBytes, 4);
    tag(8, "WAVE");
    tag(12, "fmt ");
    putLittle(h, 16, 16, 4);               // format chunk size
    putLittle(h, 20, 1, 2);                // PCM
    putLittle(h, 22, 1, 2);                // mono
    putLittle(h, 24, kSampleRate, 4);      // sample rate
    putLittle(h, 28, kSampleRate * 2, 4);  // bytes a second
    putLittle(h, 32, 2, 2);                // bytes a frame
    putLittle(h, 34, 16, 2);               // bits a sample
    tag(36, "data");
    putLittle(h, 40, dataBytes, 4);
    if (std::fseek(file_, 0, SEEK_SET) != 0 ||
        std::fwrite(h.data(), 1, h.size(), file_) != h.size())
        failed_ = true;
}

void WavWriter::silenceUntil(std::int64_t count) {
    static const std::vector<std::int16_t> kZeros(4096, 0);
    // At kMaxSamples append() takes nothing, so without the last test the loop would not end. From
    // 1000 to 10000 it appends 4096, 4096 and 808.
    while (samples_ < count && !failed_ && samples_ < kMaxSamples) {
        const auto n = static_cast<std::size_t>(
            std::min<std::int64_t>(count - samples_, static_cast<std::int64_t>(kZeros.size())));
        append(std::span(kZeros).first(n));
    }
}

void WavWriter::append(std::span<const std::int16_t> samples) {
    if (!file_ || failed_) return;
    // Samples past the limit are dropped without counting as a failure.
    const auto n = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(samples.size()), kMaxSamples - samples_));
    std::vector<unsigned char> bytes(n * 2);
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<std::uint16_t>(samples[i]);
        bytes[2 * i] = static_cast<unsigned char>(v & 0xFF);
        bytes[2 * i + 1] = static_cast<unsigned char>(v >> 8);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
    samples_ += static_cast<std::int64_t>(n);
}

bool WavWriter::finish() {
    if (!file_) return false;
    writeHeader(static_cast<std::uint32_t>(samples_ * 2));
    // Buffered bytes may reach the file only here, so the close can fail too.
    const bool closed = std::fclose(file_) == 0;
    // Keeps the destructor from closing the file again.
    file_ = nullptr;
    return closed && !failed_;
}

}  // namespace pc
