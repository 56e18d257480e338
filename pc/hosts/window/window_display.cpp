// The window host: the frame in an SDL2 window, keys from it, the speaker on the sound device.
//
// The picture is drawn by the processor into the window's own surface, with no GL context or
// renderer (which would map a whole graphics stack for a 320 x 200 picture): at each tone or
// wait for a key, only the frame's changed rectangles are converted, scaled and put on screen.
// On X11 the surface is our own memory shared with the server (x_present.h), which is sent
// without waiting for the server as SDL's own surface does at each present.
#include "pc/hosts/window/window_display.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "pc/devices/drive.h"
#include "pc/devices/machine.h"
#include "pc/devices/video.h"
#include "pc/hosts/shared/disk_notes.h"
#include "pc/hosts/shared/host_screenshot.h"
#include "pc/hosts/shared/sound/speaker_sound.h"
#include "pc/hosts/window/frame_scale.h"
#include "pc/hosts/window/notice.h"
#include "pc/hosts/window/real_size.h"
#include "pc/hosts/window/window_keys.h"
#include "pc/hosts/window/x_present.h"

namespace pc {

namespace {

using Clock = std::chrono::steady_clock;

// How long the drive's notice stays after a drive change.
constexpr auto kNoticeTime = std::chrono::seconds(2);

struct WindowSize {
    int width, height;
};

// The largest of a few 4:3 sizes that fit the screen (the first is whole 5 x 6 blocks).
WindowSize initialWindowSize() {
    constexpr std::array<WindowSize, 5> sizes = {
        {{1600, 1200}, {1280, 960}, {960, 720}, {800, 600}, {640, 480}}};
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return sizes.back();
    for (const WindowSize& size : sizes)
        if (size.width <= usable.w && size.height <= usable.h) return size;
    return sizes.back();
}

// The surface's pixels as the scaler writes them, when they are 32 bits of 8-bit channels.
std::optional<PixelFormat> directFormat(const SDL_PixelFormat* f) {
    if (f->BytesPerPixel != 4) return std::nullopt;
    for (Uint32 mask : {f->Rmask, f->Gmask, f->Bmask})
        if (mask == 0 || (mask >> __builtin_ctz(mask)) != 0xFF) return std::nullopt;
    return PixelFormat{f->Rshift, f->Gshift, f->Bshift, f->Amask};
}

SDL_Rect toSdl(const PixelRect& r) {
    return SDL_Rect{r.x, r.y, r.width, r.height};
}

class WindowDisplay final : public Display {
  public:
    explicit WindowDisplay(const DisplaySettings& settings) : settings_(settings) {}
    ~WindowDisplay() override;
    bool open();

    void show(Machine& m) override;
    std::optional<Key> waitKey(Machine& m) override;
    std::vector<Key> pollKeys(Machine& m) override;
    void playBurst(Machine& m, int halfPeriod, int periods, bool block) override;

  private:
    void handle(Machine& m, const SDL_Event& event);
    void act(Machine& m, HostAction action);
    void paste(const char* text);
    void updateTitle(const Machine& m);
    void draw(Machine& m);
    bool prepareCanvas(Canvas& canvas, bool& resized);
    void pumpEvents(Machine& m);
    int msUntilNoticeEnds() const;
    void noteRequest(Machine& m);

    DisplaySettings settings_;
    SDL_Window* window_ = nullptr;
    XPresenterPtr x_;                // none: SDL's window surface
    SDL_Surface* shadow_ = nullptr;  // for a window surface of another pixel format
    FrameScale scale_;
    int canvasWidth_ = 0, canvasHeight_ = 0;
    bool redrawAll_ = true;  // the window was exposed, resized or is new
    std::unique_ptr<SpeakerSound> sound_;
    bool soundProbed_ = false;
    std::string title_;
    std::string note_;              // said in the title until the next key
    std::optional<int> shownDisk_;  // none before the first show
    DriveNotice notice_;
    Clock::time_point noticeEnds_{};
    bool requestShown_ = false;  // the notice stands for a request of a disk
    std::deque<Key> keys_;
    std::deque<Key> pasted_;  // typed one at each wait, so that none is discarded as typed ahead
    KeyDecoder decoder_;
    bool closed_ = false;
    bool fullScreen_ = false;
    bool sizeUnsure_ = false;  // since a toggle, until the surface is the window's real size
};

WindowDisplay::~WindowDisplay() {
    sound_.reset();
    x_.reset();
    if (shadow_) SDL_FreeSurface(shadow_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_Quit();
}

bool WindowDisplay::open() {
    // Waiting for a typed answer is no reason to keep the screen awake.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A signal ends the run as it ends any program (128 + its number), not as a closed window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only the display the environment names is tried (unless SDL_VIDEODRIVER says
    // otherwise): trying the others would have their libraries print their own complaints.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    const bool onWayland = wayland && *wayland, onX11 = x11 && *x11;
    if (onWayland || onX11)
        SDL_SetHint(SDL_HINT_VIDEODRIVER, onX11 ? (onWayland ? "x11,wayland" : "x11") : "wayland");
    const auto cannot = [&](const std::string& why) {
        if (settings_.terminalFallback) {
            std::cerr << "no window on " << (onX11 ? "DISPLAY=" : "WAYLAND_DISPLAY=")
                      << (onX11 ? x11 : wayland) << " (" << why
                      << "): the game runs in this terminal\n";
        } else {
            std::cerr << "PC_DISPLAY=window: cannot open a window (" << why << ")\n";
        }
        return false;
    };
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return cannot(SDL_GetError());
    // With no display SDL falls back to drawing nowhere; a window nobody sees would wait
    // for keys for ever. Such a driver counts only when asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked))
        return cannot("no display to open it on");
    // Where the display has surfaces of its own, the picture goes straight into the window's:
    // no renderer behind it. (Elsewhere SDL gives the window a surface through a renderer.)
    if (driver == "x11" || driver == "dummy") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const WindowSize size = initialWindowSize();
    window_ =
        SDL_CreateWindow(hostProgramName().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                         size.width, size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return cannot(SDL_GetError());
    if (driver == "x11") x_ = openXPresenter(window_);
    // A window that cannot be drawn into would stay black while the program runs.
    if (!x_ && !SDL_GetWindowSurface(window_)) return cannot(SDL_GetError());
    SDL_SetWindowMinimumSize(window_, kScreenWidth, kScreenHeight * 6 / 5);
    SDL_EventState(SDL_DROPTEXT, SDL_ENABLE);
    SDL_StartTextInput();
    // The sound device is looked for at the first tone, after the first frame.
    sound_ = std::make_unique<SpeakerSound>(settings_.sound, true);
    return true;
}

void WindowDisplay::updateTitle(const Machine& m) {
    const std::string title = windowTitle(hostProgramName(), m.drive, note_);
    if (title == title_) return;
    title_ = title;
    SDL_SetWindowTitle(window_, title_.c_str());
}

// The canvas to draw into: the presenter's picture, the window's surface itself, or a surface
// of our own format that is copied onto it. Tells when its size changed since the last frame.
bool WindowDisplay::prepareCanvas(Canvas& canvas, bool& resized) {
    SDL_Surface* surface = x_ ? nullptr : SDL_GetWindowSurface(window_);
    int sdlWidth = 0, sdlHeight = 0;
    if (x_) {
        SDL_GetWindowSizeInPixels(window_, &sdlWidth, &sdlHeight);
    } else if (surface) {
        sdlWidth = surface->w;
        sdlHeight = surface->h;
    }
    if (sdlWidth <= 0 || sdlHeight <= 0) return false;
    // In and after full screen SDL's size may be larger than the window really is (it comes
    // before the server's): the picture fits the part that shows.
    int width = sdlWidth, height = sdlHeight;
    if (fullScreen_ || sizeUnsure_) {
        if (const std::optional<RealSize> real = realWindowSize(window_)) {
            width = std::clamp(real->width, 1, width);
            height = std::clamp(real->height, 1, height);
            sizeUnsure_ = fullScreen_ || width != sdlWidth || height != sdlHeight;
        }
    }
    resized = width != canvasWidth_ || height != canvasHeight_;
    if (x_) {
        bool kept = false;
        if (const std::optional<Canvas> picture = presenterCanvas(*x_, width, height, kept)) {
            resized = resized || !kept;
            if (resized) scale_ = makeFrameScale(width, height, presenterFormat(*x_));
            canvasWidth_ = width;
            canvasHeight_ = height;
            canvas = *picture;
            return true;
        }
        // The server said no: SDL's surface from now on, drawn whole.
        x_.reset();
        canvasWidth_ = canvasHeight_ = 0;
        return prepareCanvas(canvas, resized);
    }
    const std::optional<PixelFormat> direct = directFormat(surface->format);
    if (resized) {
        canvasWidth_ = width;
        canvasHeight_ = height;
        if (shadow_) SDL_FreeSurface(shadow_);
        shadow_ =
            direct ? nullptr
                   : SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
        if (!direct && !shadow_) return false;
        scale_ = makeFrameScale(width, height, direct ? *direct : PixelFormat{});
    }
    SDL_Surface* target = shadow_ ? shadow_ : surface;
    canvas.pixels = static_cast<std::uint32_t*>(target->pixels);
    canvas.pitch = target->pitch / 4;
    canvas.width = width;
    canvas.height = height;
    return true;
}

void WindowDisplay::draw(Machine& m) {
    Canvas canvas;
    bool resized = false;
    if (!prepareCanvas(canvas, resized)) return;
    const bool all = redrawAll_ || resized;
    redrawAll_ = false;
    std::vector<PixelRect> drawn;
    if (all) {
        for (std::uint32_t* row = canvas.pixels; row < canvas.pixels + canvas.pitch * canvas.height;
             row += canvas.pitch)
            std::fill(row, row + canvas.width, scale_.format.opaque);
        scaleFrame(m.video.frame, scale_, {0, 0, kScreenWidth, kScreenHeight}, canvas);
        takeFrameChanges(m.video);  // all of it is on screen now
        drawn.push_back({0, 0, canvas.width, canvas.height});
        notice_.drawn = false;
    } else {
        for (const PixelRect& changed : takeFrameChanges(m.video)) {
            const PixelRect r = scaleFrame(m.video.frame, scale_, changed, canvas);
            if (!r.empty()) drawn.push_back(r);
        }
    }

    drawNoticeOver(notice_, !notice_.text.empty() && Clock::now() < noticeEnds_, m.video.frame,
                   scale_, canvas, drawn);
    if (drawn.empty()) return;

    if (x_) {
        if (all) drawn.assign(1, PixelRect{0, 0, canvas.width, canvas.height});
        if (presentRects(*x_, drawn)) return;
        // The server said no: all of it again, on SDL's surface.
        x_.reset();
        canvasWidth_ = canvasHeight_ = 0;
        redrawAll_ = true;
        draw(m);
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    std::vector<SDL_Rect> rects;
    for (const PixelRect& r : drawn) {
        SDL_Rect rect = toSdl(r);
        SDL_Rect clipped{};
        const SDL_Rect whole{0, 0, canvas.width, canvas.height};
        if (!SDL_IntersectRect(&rect, &whole, &clipped)) continue;
        if (shadow_) {
            SDL_Rect to = clipped;
            SDL_BlitSurface(shadow_, &clipped, surface, &to);
        }
        rects.push_back(clipped);
    }
    if (all) rects.assign(1, SDL_Rect{0, 0, canvas.width, canvas.height});
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
}

// While the program asks for a disk that is not in the drive, the drive's notice stays up
// and says how to change it.
void WindowDisplay::noteRequest(Machine& m) {
    const int wanted = requestedDisk(m.video.frame, m.drive);
    const bool stands = wanted >= 0 && wanted != m.drive.current;
    if (stands) {
        const std::string text = driveNotice(m.drive) + " - Ctrl+F4: next disk";
        notice_.changed = notice_.changed || text != notice_.text;
        notice_.text = text;
        noticeEnds_ = Clock::time_point::max();
    } else if (requestShown_) {
        noticeEnds_ = Clock::now() + kNoticeTime;
    }
    requestShown_ = stands;
}

void WindowDisplay::show(Machine& m) {
    if (m.drive.current != shownDisk_) {
        // Every drive change (a key here, or a script's action) is shown for a moment.
        if (shownDisk_) {
            notice_.text = driveNotice(m.drive);
            noticeEnds_ = Clock::now() + kNoticeTime;
            notice_.changed = true;
        }
        shownDisk_ = m.drive.current;
        // The wrong disk put in keeps the request standing.
        if (requestShown_) noteRequest(m);
    }
    updateTitle(m);
    draw(m);
}

int WindowDisplay::msUntilNoticeEnds() const {
    if (!notice_.drawn || requestShown_) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(noticeEnds_ - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left) + 1);
}

void WindowDisplay::paste(const char* text) {
    if (!text) return;
    for (const Key& key : pastedKeys(text)) pasted_.push_back(key);
}

void WindowDisplay::act(Machine& m, HostAction action) {
    switch (action) {
        case HostAction::ToggleFullScreen:
            fullScreen_ = !fullScreen_;
            sizeUnsure_ = true;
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
            if (char* text = SDL_GetClipboardText()) {
                paste(text);
                SDL_free(text);
            }
            break;
        case HostAction::Screenshot:
            note_ = saveScreenshot(m);
            std::cerr << note_ << "\n";
            break;
        case HostAction::None:
            break;
    }
    show(m);
}

void WindowDisplay::handle(Machine& m, const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            closed_ = true;
            SDL_HideWindow(window_);
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                    redrawAll_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_KEYDOWN: {
            const KeyDownResult r = takeKeyDown(decoder_, event.key.keysym);
            if (r.key) keys_.push_back(*r.key);
            // A held host key does its action once.
            if (r.action != HostAction::None && !event.key.repeat) act(m, r.action);
            break;
        }
        case SDL_TEXTINPUT:
            for (const Key& key : takeTextInput(decoder_, event.text.text)) keys_.push_back(key);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // The middle button pastes the selection, as X programs do (else the clipboard).
            if (event.button.button == SDL_BUTTON_MIDDLE) {
                char* text = SDL_GetPrimarySelectionText();
                if (!text || !*text) {
                    SDL_free(text);
                    text = SDL_GetClipboardText();
                }
                paste(text);
                SDL_free(text);
            }
            break;
        case SDL_DROPTEXT:
            paste(event.drop.file);
            SDL_free(event.drop.file);
            break;
        case SDL_DROPFILE:
            SDL_free(event.drop.file);
            break;
        default:
            break;
    }
}

void WindowDisplay::pumpEvents(Machine& m) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(m, event);
    if (redrawAll_ && !closed_) draw(m);
}

std::optional<Key> WindowDisplay::waitKey(Machine& m) {
    noteRequest(m);
    show(m);
    // The first screen is up and the person reads it: time to look for the sound device
    // (keys pressed meanwhile wait in the queue). Once open, it is closed when idle.
    if (!soundProbed_) {
        soundProbed_ = true;
        sound_->probe();
    }
    pumpEvents(m);
    for (;;) {
        if (closed_) return std::nullopt;
        if (!pasted_.empty() && keys_.empty()) {
            const Key key = pasted_.front();
            pasted_.pop_front();
            return key;
        }
        if (!keys_.empty()) {
            const Key key = keys_.front();
            keys_.pop_front();
            if (!note_.empty()) {
                note_.clear();
                updateTitle(m);
            }
            return key;
        }
        // Block until an event, or until there is something to do without one: feeding the
        // last tone to the sound device, closing it when idle, taking the notice away.
        int timeout = msUntilNoticeEnds();
        bool suspendOnTimeout = false;
        if (sound_->flushing()) {
            const auto every = static_cast<int>(SpeakerSound::kFlushEvery.count());
            timeout = timeout < 0 ? every : std::min(timeout, every);
        } else if (sound_->deviceOpen()) {
            const auto after = static_cast<int>(SpeakerSound::kSuspendAfter.count());
            suspendOnTimeout = timeout < 0 || after <= timeout;
            timeout = timeout < 0 ? after : std::min(timeout, after);
        }
        SDL_Event event;
        const bool got =
            timeout < 0 ? SDL_WaitEvent(&event) != 0 : SDL_WaitEventTimeout(&event, timeout) != 0;
        if (!got) {
            if (timeout < 0) {
                std::cerr << "the window's events failed (" << SDL_GetError() << ")\n";
                return std::nullopt;
            }
            if (suspendOnTimeout) sound_->suspend();
            if (notice_.drawn && Clock::now() >= noticeEnds_) draw(m);
            continue;
        }
        handle(m, event);
        pumpEvents(m);
    }
}

std::vector<Key> WindowDisplay::pollKeys(Machine& m) {
    pumpEvents(m);
    std::vector<Key> pressed(keys_.begin(), keys_.end());
    keys_.clear();
    return pressed;
}

void WindowDisplay::playBurst(Machine& m, int halfPeriod, int periods, bool block) {
    sound_->startBurst(halfPeriod, periods);
    // The lights change between bursts: show them, and keep the window answering (SDL is
    // asked only when the server has sent something or SDL holds an event).
    SDL_Event event;
    if (sdlInputWaiting(window_) ||
        SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
        pumpEvents(m);
    if (!closed_) show(m);
    sound_->finishBurst(block);
}

}  // namespace

std::unique_ptr<Display> makeWindowDisplay(const DisplaySettings& settings) {
    auto display = std::make_unique<WindowDisplay>(settings);
    if (!display->open()) return nullptr;
    return display;
}

}  // namespace pc
