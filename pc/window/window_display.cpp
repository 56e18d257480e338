// The window host: the frame in an SDL2 window, keys from it, the speaker on the sound device.
#include <SDL.h>

#include <array>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <string>

#include "pc/display.h"
#include "pc/drive.h"
#include "pc/machine.h"
#include "pc/window/frame_scale.h"
#include "pc/window/host_screenshot.h"
#include "pc/window/speaker_sound.h"
#include "pc/window/window_keys.h"

namespace pc {

namespace {

struct WindowSize {
    int width, height;
};

// The largest of a few sizes that show the frame well and fit the screen.
WindowSize initialWindowSize() {
    // The first entry that fits is taken, so the order matters. A usable area of 1366 by 728
    // passes over 960 by 800 for its height and gets 960 by 720. The last entry is also the
    // fallback when nothing fits or the bounds are unknown.
    constexpr std::array<WindowSize, 5> sizes = {
        {{1600, 1200}, {1280, 1000}, {960, 800}, {960, 720}, {640, 480}}};
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return sizes.back();
    for (const WindowSize& size : sizes)
        if (size.width <= usable.w && size.height <= usable.h) return size;
    return sizes.back();
}

// SDL events pass through handle(), which queues keys in keys_ and carries out host actions at
// once. waitKey() takes keys from there, while pollKeys() moves them to the machine's typedAhead.
// The other methods rely on the window, texture and sound that open() makes, so it must have
// returned true first.
class WindowDisplay final : public Display {
  public:
    explicit WindowDisplay(const DisplaySettings& settings) : settings_(settings) {}
    ~WindowDisplay() override;
    bool open();

    void show(Machine& m) override;
    std::optional<Key> waitKey(Machine& m) override;
    void pollKeys(Machine& m) override;
    void playBurst(Machine& m, int halfPeriod, int periods, bool block) override;

  private:
    void handle(Machine& m, const SDL_Event& event);
    void act(Machine& m, HostAction action);
    void updateTitle(const Machine& m);
    void present();
    void pumpEvents(Machine& m);

    DisplaySettings settings_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::unique_ptr<SpeakerSound> sound_;
    FrameBuffer shown_{};
    // Until the first show() there is no picture to repeat. The flag also gets a blank first frame
    // drawn, though it equals the zeroed shown_.
    bool frameShown_ = false;
    std::string title_;
    std::string note_;  // said in the title until the next key
    std::deque<Key> keys_;
    KeyDecoder decoder_;
    bool closed_ = false;
    bool fullScreen_ = false;
};

// The sound goes first, since closing its device and audio subsystem must come before SDL_Quit.
// The rest goes in reverse order of creation, and the null checks allow for an open() that stopped
// halfway.
WindowDisplay::~WindowDisplay() {
    sound_.reset();
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool WindowDisplay::open() {
    // SDL reads this hint when a texture is created, so it has to be set before the one below.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // Waiting for a typed answer is no reason to keep the screen awake.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::cerr << "PC_DISPLAY=window: cannot open a window (" << SDL_GetError() << ")\n";
        return false;
    }
    // With no display SDL falls back to drawing nowhere; a window nobody sees would wait
    // for keys for ever. Such a driver counts only when asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        std::cerr << "PC_DISPLAY=window: no display to open a window on\n";
        return false;
    }
    const WindowSize size = initialWindowSize();
    window_ =
        SDL_CreateWindow(hostProgramName().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         size.width, size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (renderer_)
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                     SDL_TEXTUREACCESS_STREAMING, kScreenWidth, kScreenHeight);
    // Each step above runs only if the one before it succeeded, so a missing texture stands for a
    // failure of any of the three.
    if (!texture_) {
        std::cerr << "PC_DISPLAY=window: cannot open a window (" << SDL_GetError() << ")\n";
        return false;
    }
    SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight);
    SDL_StartTextInput();
    // waitKey() and playBurst() use sound_ without a null check.
    sound_ = std::make_unique<SpeakerSound>(settings_.sound, true);
    return true;
}

void WindowDisplay::updateTitle(const Machine& m) {
    std::string title = hostProgramName() + " - drive A: " + driveLabel(m.drive);
    if (!note_.empty()) title += " - " + note_;
    if (title == title_) return;
    title_ = title;
    SDL_SetWindowTitle(window_, title_.c_str());
}

void WindowDisplay::present() {
    int width = 0, height = 0;
    // The size is asked of the renderer, not the window: on a high-DPI screen the output can have
    // more pixels than the window's size says.
    if (SDL_GetRendererOutputSize(renderer_, &width, &height) != 0) return;
    const FramePlacement place = placeFrame(width, height);
    const SDL_Rect target{place.x, place.y, place.width, place.height};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Clearing to black also paints the parts of the window that the placed frame does not cover.
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &target);
    SDL_RenderPresent(renderer_);
}

void WindowDisplay::show(Machine& m) {
    updateTitle(m);
    // An unchanged frame is not uploaded again. When the window itself needs repainting, handle()
    // calls present() with the texture as it is.
    if (frameShown_ && shown_ == m.video.frame) return;
    shown_ = m.video.frame;
    frameShown_ = true;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
    for (int line = 0; line < kScreenHeight; ++line) {
        // The pitch is in bytes and may be more than four per pixel across, so the row is found in
        // bytes before the cast.
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + line * pitch);
        for (int x = 0; x < kScreenWidth; ++x) {
            const Rgb c = kPalette[pixelAt(shown_, x, line)];
            // Opaque alpha, then red, green and blue: the colour 55, FF, 10 in hex becomes
            // FF55FF10. A locked texture's old contents can't be relied on, so all its pixels are
            // written.
            row[x] = 0xFF000000u | (Uint32{c.r} << 16) | (Uint32{c.g} << 8) | c.b;
        }
    }
    SDL_UnlockTexture(texture_);
    present();
}

void WindowDisplay::act(Machine& m, HostAction action) {
    switch (action) {
        case HostAction::ToggleFullScreen:
            fullScreen_ = !fullScreen_;
            SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
            break;
        case HostAction::NextDisk:
            insertNextDisk(m.drive);
            note_.clear();
            break;
        case HostAction::EjectDisk:
            ejectDisk(m.drive);
            note_.clear();
            break;
        case HostAction::Paste:
            break;
        case HostAction::Screenshot:
            note_ = saveScreenshot(m);
            std::cerr << note_ << "\n";
            break;
        case HostAction::None:
            break;
    }
    updateTitle(m);
}

void WindowDisplay::handle(Machine& m, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            // Nothing is torn down here. waitKey() sees the flag on its next turn and returns no
            // key, even if some are still in keys_.
            closed_ = true;
            SDL_HideWindow(window_);
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (frameShown_) present();
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN: {
            const KeyDownResult r = takeKeyDown(decoder_, event.key.keysym);
            // Unlike the action below, a key is queued again for each repeat while it is held.
            if (r.key) keys_.push_back(*r.key);
            // A held host key does its action once.
            if (r.action != HostAction::None && !event.key.repeat) act(m, r.action);
            break;
        }
        case SDL_TEXTINPUT:
            for (const Key& key : takeTextInput(decoder_, event.text.text)) keys_.push_back(key);
            break;
        default:
            break;
    }
}

void WindowDisplay::pumpEvents(Machine& m) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(m, event);
}

std::optional<Key> WindowDisplay::waitKey(Machine& m) {
    // Keys already moved to typedAhead are older than those in keys_, so they go first, without
    // drawing or looking at events.
    if (!m.keyboard.typedAhead.empty()) {
        const Key key = m.keyboard.typedAhead.front();
        m.keyboard.typedAhead.pop_front();
        return key;
    }
    show(m);
    for (;;) {
        if (closed_) return std::nullopt;
        if (!keys_.empty()) {
            const Key key = keys_.front();
            keys_.pop_front();
            if (!note_.empty()) {
                note_.clear();
                updateTitle(m);
            }
            return key;
        }
        SDL_Event event;
        if (sound_->flushing()) {
            const auto every = static_cast<int>(SpeakerSound::kFlushEvery.count());
            // On a timeout the loop starts again and asks anew whether the sound is still
            // flushing.
            if (!SDL_WaitEventTimeout(&event, every)) continue;
        } else if (sound_->deviceOpen()) {
            const auto after = static_cast<int>(SpeakerSound::kSuspendAfter.count());
            // The wait starts afresh after each event, so the device is closed only after a quiet
            // spell of this length. The next startBurst() opens it again.
            if (!SDL_WaitEventTimeout(&event, after)) {
                sound_->suspend();
                continue;
            }
        } else if (!SDL_WaitEvent(&event)) {
            std::cerr << "the window's events failed (" << SDL_GetError() << ")\n";
            return std::nullopt;
        }
        handle(m, event);
    }
}

// Keys join the back of typedAhead in the order they were typed, and waitKey() later hands them
// out from the front.
void WindowDisplay::pollKeys(Machine& m) {
    pumpEvents(m);
    while (!keys_.empty()) {
        m.keyboard.typedAhead.push_back(keys_.front());
        keys_.pop_front();
    }
}

// The burst starts before the events and drawing, so the time they take counts as part of it. With
// no device open, a fresh burst of 20 ms and 5 ms of drawing leaves finishBurst() about 15 ms to
// sleep when it blocks.
void WindowDisplay::playBurst(Machine& m, int halfPeriod, int periods, bool block) {
    sound_->startBurst(halfPeriod, periods);
    // The lights change between bursts: show them, and keep the window answering.
    pumpEvents(m);
    if (!closed_) show(m);
    sound_->finishBurst(block);
}

}  // namespace

std::unique_ptr<Display> makeWindowDisplay(const DisplaySettings& settings) {
    auto display = std::make_unique<WindowDisplay>(settings);
    // When open() fails, the display is destroyed here, which releases whatever it had already
    // made, and the caller gets null.
    if (!display->open()) return nullptr;
    return display;
}

}  // namespace pc
