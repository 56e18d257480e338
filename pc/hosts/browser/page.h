// The browser host's calls into the page (web/page/), which owns the canvas, the keys, the
// sound and the data disk's copy in the browser's storage.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pc::page {

// What the page hands the program: a key (its code, and the scan code of an extended key
// above it), a drive action, or nothing yet.
inline constexpr int kNoEvent = -1;
inline constexpr int kDriveAction = 0x10000;  // + 1 + the disk's index; + 0 empties the drive

// The 320 x 200 picture as RGBA, row after row.
void drawFrame(std::span<const std::uint8_t> rgba);
// Waits, without using the processor, for the person's next key or drive action.
int nextEvent();
// A key or drive action that came while the program was busy, or kNoEvent.
int pollEvent();
// Queues samples (44,100 Hz) to follow the last ones; `restart` when they begin a new run
// of sound after a pause.
void queueSound(std::span<const std::int16_t> samples, bool restart);
// Sleeps until the page's clock (milliseconds) reaches `deadline`.
void sleepUntil(double deadline);
double now();
// The disk in the drive (its index, -1 for none).
void showDrive(int disk);
// Files of a disk kept by the page have changed.
void diskChanged(int disk);
// One file of a disk that the page asked to read.
void diskFile(std::string_view name, std::span<const std::uint8_t> bytes);
// The screen's new text, as a person who cannot see it is told it (whole lines).
void say(std::string_view text);
// The program has ended with this status.
void programEnded(int status);

}  // namespace pc::page
