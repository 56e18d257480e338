// The window host's keyboard and the speaker's feeding of the sound device.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <vector>

#include "pc/devices/disk_files.h"
#include "pc/devices/machine.h"
#include "pc/devices/speaker.h"
#include "pc/devices/video.h"
#include "pc/hosts/shared/sound/speaker_sound.h"
#include "pc/hosts/shared/tone.h"
#include "pc/hosts/shared/typed_char.h"
#include "pc/hosts/window/frame_scale.h"
#include "pc/hosts/window/notice.h"
#include "pc/hosts/window/window_display.h"
#include "pc/hosts/window/window_keys.h"
#include "tests/support/paste_cases.h"
#include "tests/support/scripted_host.h"

namespace {

using pc::charKey;
using pc::extendedKey;
using pc::HostAction;
using pc::Key;

// --- keys ------------------------------------------------------------------------------

SDL_Keysym keysym(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    SDL_Keysym k{};
    k.sym = sym;
    k.mod = mod;
    return k;
}

TEST(WindowKeys, KeyEventsGiveDosCodes) {
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        Key key;
    };
    const Case cases[] = {
        {SDLK_RETURN, KMOD_NONE, charKey(pc::kEnter)},
        {SDLK_KP_ENTER, KMOD_NONE, charKey(pc::kEnter)},
        {SDLK_ESCAPE, KMOD_NONE, charKey(pc::kEscape)},
        {SDLK_BACKSPACE, KMOD_NONE, charKey(pc::kBackspace)},
        {SDLK_TAB, KMOD_SHIFT, charKey(9)},
        {SDLK_a, KMOD_LCTRL, charKey(1)},
        {SDLK_c, KMOD_RCTRL, charKey(3)},
        {SDLK_z, KMOD_LCTRL | KMOD_SHIFT, charKey(26)},
        {SDLK_UP, KMOD_NONE, extendedKey(72)},
        {SDLK_DOWN, KMOD_NONE, extendedKey(80)},
        {SDLK_LEFT, KMOD_NONE, extendedKey(75)},
        {SDLK_RIGHT, KMOD_NONE, extendedKey(77)},
        {SDLK_HOME, KMOD_NONE, extendedKey(71)},
        {SDLK_END, KMOD_NONE, extendedKey(79)},
        {SDLK_PAGEUP, KMOD_NONE, extendedKey(73)},
        {SDLK_PAGEDOWN, KMOD_NONE, extendedKey(81)},
        {SDLK_INSERT, KMOD_NONE, extendedKey(82)},
        {SDLK_DELETE, KMOD_NONE, extendedKey(83)},
        {SDLK_F1, KMOD_NONE, extendedKey(59)},
        {SDLK_F4, KMOD_NONE, extendedKey(62)},
        {SDLK_F10, KMOD_NONE, extendedKey(68)},
        {SDLK_KP_4, KMOD_NONE, extendedKey(75)},  // keypad without NumLock
        {SDLK_KP_PERIOD, KMOD_NONE, extendedKey(83)},
    };
    for (const Case& c : cases) {
        const pc::KeyDownResult r = pc::decodeKeyDown(keysym(c.sym, c.mod));
        SCOPED_TRACE(SDL_GetKeyName(c.sym));
        ASSERT_TRUE(r.key.has_value());
        EXPECT_EQ(*r.key, c.key);
        EXPECT_EQ(r.action, HostAction::None);
    }
}

TEST(WindowKeys, HostKeysAndKeysThatTypeText) {
    struct Case {
        SDL_Keycode sym;
        Uint16 mod;
        HostAction action;
    };
    const Case actions[] = {
        {SDLK_F11, KMOD_NONE, HostAction::ToggleFullScreen},
        {SDLK_RETURN, KMOD_LALT, HostAction::ToggleFullScreen},
        {SDLK_F4, KMOD_LCTRL, HostAction::NextDisk},
        {SDLK_F5, KMOD_RCTRL, HostAction::Screenshot},
        {SDLK_F4, KMOD_LCTRL | KMOD_LSHIFT, HostAction::EjectDisk},
        {SDLK_v, KMOD_LCTRL, HostAction::Paste},
        {SDLK_INSERT, KMOD_LSHIFT, HostAction::Paste},
    };
    for (const Case& c : actions) {
        const pc::KeyDownResult r = pc::decodeKeyDown(keysym(c.sym, c.mod));
        EXPECT_EQ(r.action, c.action) << SDL_GetKeyName(c.sym);
        EXPECT_FALSE(r.key.has_value());
    }
    // Letters, digits and the keypad with NumLock come as text, not from the key event.
    for (SDL_Keysym k :
         {keysym(SDLK_a), keysym(SDLK_a, KMOD_SHIFT), keysym(SDLK_5), keysym(SDLK_SPACE),
          keysym(SDLK_KP_4, KMOD_NUM), keysym(SDLK_q, KMOD_LCTRL | KMOD_RALT)})
        EXPECT_FALSE(pc::decodeKeyDown(k).consumed()) << SDL_GetKeyName(k.sym);
}

TEST(WindowKeys, TextInputGivesCodesAboveAsciiForOtherCharacters) {
    pc::KeyDecoder decoder;
    EXPECT_EQ(pc::takeTextInput(decoder, "aZ9 "),
              (std::vector<Key>{charKey('a'), charKey('Z'), charKey('9'), charKey(' ')}));
    EXPECT_EQ(pc::takeTextInput(decoder, "\xC3\xA9"), std::vector<Key>{charKey(0xE9)});  // é
    EXPECT_EQ(pc::takeTextInput(decoder, "\xE2\x82\xAC"),  // €, not in Latin-1
              std::vector<Key>{charKey(pc::kOtherCharCode)});
    EXPECT_EQ(pc::takeTextInput(decoder, "\xF0\x9F\x99\x82"),  // an emoji
              std::vector<Key>{charKey(pc::kOtherCharCode)});
    EXPECT_GT(pc::kOtherCharCode, 127);
}

TEST(WindowKeys, AKeyTakenFromItsEventIsNotDeliveredAgainAsText) {
    // The text a system may send for a key taken from its event is dropped: Ctrl+A's letter,
    // the keypad's digit when the system's NumLock is on and ours is not.
    struct Case {
        SDL_Keysym taken;
        const char* text;
    };
    const Case cases[] = {
        {keysym(SDLK_a, KMOD_LCTRL), "a"}, {keysym(SDLK_a, KMOD_LCTRL | KMOD_LSHIFT), "A"},
        {keysym(SDLK_KP_8), "8"},          {keysym(SDLK_KP_0), "0"},
        {keysym(SDLK_KP_PERIOD), ","},
    };
    for (const Case& c : cases) {
        pc::KeyDecoder decoder;
        ASSERT_TRUE(pc::takeKeyDown(decoder, c.taken).consumed()) << c.text;
        EXPECT_TRUE(pc::takeTextInput(decoder, c.text).empty()) << c.text;
        // Once: the same text again is a key of its own.
        EXPECT_EQ(pc::takeTextInput(decoder, c.text).size(), 1u) << c.text;
    }
    pc::KeyDecoder decoder;
    // A letter's event gives nothing; its text is the key.
    EXPECT_FALSE(pc::takeKeyDown(decoder, keysym(SDLK_b)).consumed());
    EXPECT_EQ(pc::takeTextInput(decoder, "b"), std::vector<Key>{charKey('b')});
    // Pressing Shift between does not end the first key's claim.
    pc::takeKeyDown(decoder, keysym(SDLK_a, KMOD_LCTRL));
    pc::takeKeyDown(decoder, keysym(SDLK_LSHIFT, KMOD_LSHIFT));
    EXPECT_TRUE(pc::takeTextInput(decoder, "A").empty());
    EXPECT_EQ(pc::takeTextInput(decoder, "y"), std::vector<Key>{charKey('y')});
}

// Text comes with no key event of its own after a key taken from its event: a character
// typed through a key the keyboard map lacks (as xdotool types one), an input method's
// text, a composed letter. It is a key, whatever key came before.
TEST(WindowKeys, TextWithNoKeyEventOfItsOwnIsNeverLost) {
    struct Case {
        SDL_Keysym taken;
        const char* text;
        Key typed;
    };
    const Case cases[] = {
        {keysym(SDLK_RETURN), "e", charKey('e')},
        {keysym(SDLK_RETURN), "\xC3\xA9", charKey(0xE9)},
        {keysym(SDLK_ESCAPE), "x", charKey('x')},
        {keysym(SDLK_BACKSPACE), "b", charKey('b')},
        {keysym(SDLK_TAB), " ", charKey(' ')},
        {keysym(SDLK_F1), "\xC3\xA4", charKey(0xE4)},
        {keysym(SDLK_UP), "8", charKey('8')},
        {keysym(SDLK_KP_8), "y", charKey('y')},  // not what the keypad key types
        {keysym(SDLK_a, KMOD_LCTRL), "b", charKey('b')},
        {keysym(SDLK_F4, KMOD_LCTRL), "4", charKey('4')},  // a host key
    };
    for (const Case& c : cases) {
        pc::KeyDecoder decoder;
        ASSERT_TRUE(pc::takeKeyDown(decoder, c.taken).consumed()) << c.text;
        EXPECT_EQ(pc::takeTextInput(decoder, c.text), std::vector<Key>{c.typed})
            << SDL_GetKeyName(c.taken.sym) << " then " << c.text;
    }
}

TEST(WindowKeys, PastedTextTypesOnlyWhatThePcHasKeysFor) {
    const auto codes = [](std::string_view text) {
        std::string typed;
        for (const Key& key : pc::pastedKeys(text)) {
            EXPECT_EQ(key.scan, 0);
            typed += static_cast<char>(key.code);
        }
        return typed;
    };
    EXPECT_EQ(codes("IT IS RED\nNO\n"), "IT IS RED\rNO\r");
    EXPECT_EQ(codes("A\r\nB\rC"), "A\rB\rC");  // every kind of line break, once
    EXPECT_EQ(codes("a\tb"), "a\tb");
    // An accented letter is the letter; no key on the PC: a euro sign, an emoji, control
    // characters.
    EXPECT_EQ(codes("caf\xC3\xA9 \xE2\x82\xAC"
                    "5 \xF0\x9F\x99\x82!\x01\x7F"),
              "cafe 5 !");
    EXPECT_EQ(codes("\xC3"), "");  // cut short
    // Typographic forms and accented letters as their plain ones, as every host types them.
    for (const auto& [pasted, typed, beyondLatin1] : qz_test::kPasteCases)
        EXPECT_EQ(codes(pasted), typed) << pasted;
}

// --- the window itself, on SDL's display-less driver --------------------------------------

struct DummyWindow : ::testing::Test {
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        display = pc::makeWindowDisplay(pc::DisplaySettings{false, "", false});
        ASSERT_TRUE(display);
        m.drive.disks.push_back(pc::folderDisk("/tmp/program disk"));
        m.drive.disks.push_back(pc::folderDisk("/tmp/data disk"));
        pc::setVideoMode(m.video, 4);
    }
    void TearDown() override {
        display.reset();
        ::unsetenv("SDL_VIDEODRIVER");
    }
    static void push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    static SDL_Event keyDown(SDL_Keycode sym, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym = keysym(sym, mod);
        return e;
    }
    static SDL_Event text(const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        return e;
    }
    std::string typedAtWaits(int waits) {
        std::string typed;
        for (int i = 0; i < waits; ++i) {
            const auto key = display->waitKey(m);
            if (!key) break;
            typed += static_cast<char>(key->code);
            // Keys the program finds typed ahead between its waits are none of the paste.
            EXPECT_TRUE(display->pollKeys(m).empty());
        }
        return typed;
    }
    std::unique_ptr<pc::Display> display;
    qz_test::ScriptedHost host;
    pc::Machine m{host};
};

TEST_F(DummyWindow, PastedAndDroppedTextIsTypedOneKeyAtEachWait) {
    SDL_SetClipboardText("IT IS \xC3\xA9RED\r\n");
    push(keyDown(SDLK_v, KMOD_LCTRL));
    EXPECT_EQ(typedAtWaits(11), "IT IS eRED\r");
    SDL_Event drop{};
    drop.type = SDL_DROPTEXT;
    drop.drop.file = SDL_strdup("NO\n");
    push(drop);
    push(keyDown(SDLK_INSERT, KMOD_LSHIFT));  // the clipboard again, after the dropped text
    EXPECT_EQ(typedAtWaits(14), "NO\rIT IS eRED\r");
}

// The drain of keys typed ahead and the wait may each take half of what one key sends, and
// a text may come with no key event of its own: every key reaches the program once. (F10
// ends each wait, so that a key lost fails the test rather than waiting for ever.)
TEST_F(DummyWindow, EveryKeyReachesTheProgramOnceWhereverTheDrainMeetsTheWait) {
    const Key f10 = extendedKey(68);
    push(keyDown(SDLK_RETURN, KMOD_NONE));
    EXPECT_EQ(display->pollKeys(m), std::vector<Key>{charKey(13)});
    push(text("\xC3\xA9"));
    push(keyDown(SDLK_F10, KMOD_NONE));
    EXPECT_EQ(display->waitKey(m), charKey(0xE9));
    EXPECT_EQ(display->pollKeys(m), std::vector<Key>{f10});

    SDL_Event up = keyDown(SDLK_ESCAPE, KMOD_NONE);
    up.type = SDL_KEYUP;
    push(keyDown(SDLK_ESCAPE, KMOD_NONE));
    push(up);
    push(text("x"));
    EXPECT_EQ(display->waitKey(m), charKey(27));
    EXPECT_EQ(display->pollKeys(m), std::vector<Key>{charKey('x')});

    // The keypad's digit that a system sends with the key read as an arrow, in the next call.
    push(keyDown(SDLK_KP_8, KMOD_NONE));
    EXPECT_EQ(display->waitKey(m), extendedKey(72));
    push(text("8"));
    push(keyDown(SDLK_b, KMOD_NONE));
    push(text("b"));
    EXPECT_EQ(display->pollKeys(m), std::vector<Key>{charKey('b')});
}

TEST(Window, ASignalEndsTheRunAsItEndsAnyProgram) {
    // Open, the window leaves SIGTERM and SIGINT to end the process (the shell's 128 + N),
    // rather than taking them as the person closing it.
    for (const int sig : {SIGTERM, SIGINT}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("SDL_VIDEODRIVER", "dummy", 1);
            auto display = pc::makeWindowDisplay(pc::DisplaySettings{false, "", false});
            if (!display) ::_exit(3);
            ::raise(sig);
            qz_test::ScriptedHost host;
            pc::Machine m{host};
            display->pollKeys(m);
            ::_exit(0);
        }
        int wstatus = 0;
        ASSERT_EQ(::waitpid(pid, &wstatus, 0), pid);
        EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == sig) << sig << " " << wstatus;
    }
}

TEST_F(DummyWindow, ShowsTheFrameAndTheDrivesNoticeAfterAChange) {
    pc::setPixel(m.video.frame, 160, 100, 3);
    display->show(m);
    SDL_Window* window = SDL_GetWindowFromID(1);
    ASSERT_NE(window, nullptr);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    const pc::FramePlacement p = pc::placeFrame(surface->w, surface->h);
    const auto pixel = [&](int x, int y) {
        Uint8 r = 0, g = 0, b = 0;
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        SDL_GetRGB(reinterpret_cast<const Uint32*>(row)[x], surface->format, &r, &g, &b);
        return (r << 16) | (g << 8) | b;
    };
    // The white pixel in the middle of the picture, black around it.
    const int cx = p.x + (160 * p.width + p.width / 2) / 320;
    const int cy = p.y + (100 * p.height + p.height / 2) / 200;
    EXPECT_EQ(pixel(cx, cy), 0xFFFFFF);
    EXPECT_EQ(pixel(p.x + 2, p.y + 2), 0);
    std::string title = SDL_GetWindowTitle(window);
    EXPECT_NE(title.find("Drive A: program disk - Ctrl+F4: next disk"), std::string::npos) << title;

    // Ctrl+F4 puts the next disk in, Ctrl+Shift+F4 takes it out: the title and the notice in
    // the corner say so, and the shorter notice leaves nothing of the longer one.
    push(keyDown(SDLK_F4, KMOD_LCTRL));
    display->pollKeys(m);
    const pc::NoticePlace longer = pc::placeNotice("Drive A: data disk", surface->h);
    const int tailX = longer.box.x + longer.box.width - 2, tailY = longer.box.y + 1;
    EXPECT_EQ(pixel(tailX, tailY), 0x202020);
    push(keyDown(SDLK_F4, KMOD_LCTRL | KMOD_LSHIFT));
    display->pollKeys(m);
    EXPECT_EQ(m.drive.current, -1);
    title = SDL_GetWindowTitle(window);
    EXPECT_NE(title.find("Drive A: empty"), std::string::npos) << title;
    const pc::NoticePlace notice = pc::placeNotice("Drive A: empty", surface->h);
    ASSERT_LT(notice.box.x + notice.box.width, tailX);
    EXPECT_EQ(pixel(notice.box.x + 1, notice.box.y + 1), 0x202020);
    EXPECT_NE(pixel(tailX, tailY), 0x202020);
}

TEST_F(DummyWindow, TheDrivesNoticeIsUpWhileTheProgramAsksForADiskNotInTheDrive) {
    const std::string request = "PUT YOUR DATA DISK IN DRIVE A.";
    for (std::size_t i = 0; i < request.size(); ++i) {
        pc::setCursorPosition(m.video, 3, 3 + static_cast<int>(i));
        pc::writeCharAndAttribute(m.video, static_cast<std::uint8_t>(request[i]), 3, 1);
    }
    push(keyDown(SDLK_RETURN, 0));
    ASSERT_TRUE(display->waitKey(m));
    SDL_Surface* surface = SDL_GetWindowSurface(SDL_GetWindowFromID(1));
    ASSERT_NE(surface, nullptr);
    const auto pixel = [&](int x, int y) {
        Uint8 r = 0, g = 0, b = 0;
        const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
        SDL_GetRGB(reinterpret_cast<const Uint32*>(row)[x], surface->format, &r, &g, &b);
        return (r << 16) | (g << 8) | b;
    };
    // No drive change, yet the notice names the disk in the drive and the key to change it.
    const pc::NoticePlace notice =
        pc::placeNotice("Drive A: program disk - Ctrl+F4: next disk", surface->h);
    EXPECT_EQ(pixel(notice.box.x + notice.box.width - 2, notice.box.y + 1), 0x202020);
}

// --- speaker feed ----------------------------------------------------------------------

// Without a sound device the person hears why in one plain line, not the library's words.
TEST(SpeakerSoundDevice, NoDeviceIsOnePlainLine) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::ostringstream said;
    std::streambuf* const old = std::cerr.rdbuf(said.rdbuf());
    {
        pc::SpeakerSound sound(true);
        EXPECT_FALSE(sound.deviceOpen());
    }
    std::cerr.rdbuf(old);
    ::unsetenv("SDL_AUDIODRIVER");
    EXPECT_EQ(said.str(), "no sound device: the speaker is silent\n");
}

TEST(SampleRing, WrapsAndPadsWithSilence) {
    pc::SampleRing ring(4);
    const std::int16_t in[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(ring.push(in), 4u);
    std::int16_t out[3];
    EXPECT_EQ(ring.pop(out), 3u);
    EXPECT_EQ(ring.push(std::span<const std::int16_t>(in + 4, 1)), 1u);
    EXPECT_EQ(ring.size(), 2u);
    EXPECT_EQ(ring.pop(out), 2u);
    EXPECT_EQ(out[0], 4);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[2], 0);
}

// The device takes 256 samples at a time; the program hands over the second burst when the
// first has gone into the ring (as when it returns from the first, with the ring still
// holding its lead). The output must be the two bursts back to back.
TEST(SpeakerFeed, TwoBurstsFollowWithoutAGap) {
    pc::SpeakerFeed feed(882);
    pc::queueSilence(feed, 512);
    pc::queueBurst(feed, 100, 20);
    std::vector<std::int16_t> heard;
    std::int16_t chunk[256];
    bool second = false;
    for (int i = 0; i < 200 && (pc::pendingSamples(feed) > 0 || feed.ring.size() > 0 || !second);
         ++i) {
        if (pc::feedRing(feed) && !second) {
            pc::queueBurst(feed, 250, 20);
            pc::feedRing(feed);
            second = true;
        }
        const std::size_t got = feed.ring.pop(chunk);
        heard.insert(heard.end(), chunk, chunk + got);
        if (got < 256) break;
    }

    double phase = 0;
    pc::ToneCache tones;
    std::vector<std::int16_t> expected(512, 0);
    pc::appendCachedBurst(tones, 100, 20, phase, expected);
    const std::size_t firstEnd = expected.size();
    pc::appendCachedBurst(tones, 250, 20, phase, expected);
    ASSERT_EQ(heard.size(), expected.size());
    EXPECT_EQ(heard, expected);
    // No silence where one burst meets the next.
    const auto silentAt = [&](std::size_t i) { return heard[i] == 0; };
    int silentRun = 0, longest = 0;
    for (std::size_t i = firstEnd - 50; i < firstEnd + 50; ++i) {
        silentRun = silentAt(i) ? silentRun + 1 : 0;
        longest = std::max(longest, silentRun);
    }
    EXPECT_LE(longest, 2);
    // The lengths are those of the original machine.
    EXPECT_NEAR(static_cast<double>(firstEnd - 512) / pc::kSampleRate, pc::burstSeconds(100, 20),
                1.0 / pc::kSampleRate);
}

}  // namespace
