/*
 * Carries calls between the C++ program and the JavaScript object Module.page. Functions that take
 * a span or a string split it into a pointer and a length, and a qz_ function turns that pair into
 * a typed array or a JavaScript string. Waiting for an event and sleeping are asynchronous on the
 * page's side, so both suspend the C++ caller until the page's promise settles; polling and the
 * rest do not wait.
 */
#include "pc/hosts/browser/page.h"

#include <emscripten.h>

// Module.page is the page's object (web/page/); each call reads the heap afresh, as the
// memory may have grown since.

// clang-format off
EM_JS(void, qz_draw_frame, (const std::uint8_t* rgba, int bytes), {
    Module.page.drawFrame(HEAPU8.subarray(rgba, rgba + bytes));
});
EM_ASYNC_JS(int, qz_next_event, (), {
    return await Module.page.nextEvent();
});
EM_JS(int, qz_poll_event, (), {
    return Module.page.pollEvent();
});
// HEAP16 is indexed in samples, not bytes, so the address is halved: 4096 becomes index 2048.
EM_JS(void, qz_queue_sound, (const std::int16_t* samples, int count, int restart), {
    const first = samples >> 1;
    Module.page.queueSound(HEAP16.subarray(first, first + count), restart != 0);
});
EM_ASYNC_JS(void, qz_sleep_until, (double deadline), {
    await Module.page.sleepUntil(deadline);
});
EM_JS(void, qz_show_drive, (int disk), {
    Module.page.showDrive(disk);
});
EM_JS(void, qz_disk_changed, (int disk), {
    Module.page.diskChanged(disk);
});
// slice copies the bytes, so the page may keep them after the call; the subarray views above still
// point into the program's own memory.
EM_JS(void, qz_disk_file, (const char* name, int nameLength, const std::uint8_t* bytes,
                           int length), {
    Module.page.diskFile(UTF8ToString(name, nameLength), HEAPU8.slice(bytes, bytes + length));
});
EM_JS(void, qz_say, (const char* text, int length), {
    Module.page.say(UTF8ToString(text, length));
});
EM_JS(void, qz_program_ended, (int status), {
    Module.page.programEnded(status);
});
// clang-format on

namespace pc::page {

void drawFrame(std::span<const std::uint8_t> rgba) {
    qz_draw_frame(rgba.data(), static_cast<int>(rgba.size()));
}

int nextEvent() {
    return qz_next_event();
}

int pollEvent() {
    return qz_poll_event();
}

void queueSound(std::span<const std::int16_t> samples, bool restart) {
    qz_queue_sound(samples.data(), static_cast<int>(samples.size()), restart ? 1 : 0);
}

void sleepUntil(double deadline) {
    qz_sleep_until(deadline);
}

double now() {
    return emscripten_get_now();
}

void showDrive(int disk) {
    qz_show_drive(disk);
}

void diskChanged(int disk) {
    qz_disk_changed(disk);
}

void diskFile(std::string_view name, std::span<const std::uint8_t> bytes) {
    qz_disk_file(name.data(), static_cast<int>(name.size()), bytes.data(),
                 static_cast<int>(bytes.size()));
}

void say(std::string_view text) {
    // Empty text never reaches the page.
    if (!text.empty()) qz_say(text.data(), static_cast<int>(text.size()));
}

void programEnded(int status) {
    qz_program_ended(status);
}

}  // namespace pc::page
