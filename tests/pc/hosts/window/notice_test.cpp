// What the window says of the drive: the notice after a drive change and the title.
#include "pc/hosts/window/notice.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/devices/disk_files.h"
#include "pc/devices/drive.h"
#include "pc/devices/font.h"
#include "pc/hosts/window/frame_scale.h"

namespace {

// Checks the drive's notice in three stages: its wording, its drawing on a bare canvas, and its
// life over a picture. The text tests walk one drive through change, rename, eject and insert, so
// each expectation depends on the calls before it. The drawing tests get a place from placeNotice,
// hand it to drawNotice with the same text, and read the pixel vector back. The last test keeps
// one DriveNotice across calls of drawNoticeOver, whose rectangle list both brings in the changes
// and takes out what was drawn.
pc::Drive twoDisks() {
    pc::Drive drive;
    drive.disks.push_back(pc::folderDisk("/home/pat/games/program disk"));
    drive.disks.push_back(pc::folderDisk("/home/pat/saves/"));
    return drive;
}

TEST(WindowNotice, NamesTheDiskInTheDriveOrSaysItIsEmpty) {
    pc::Drive drive = twoDisks();
    EXPECT_EQ(pc::driveNotice(drive), "Drive A: program disk");
    pc::insertNextDisk(drive);
    EXPECT_EQ(pc::driveNotice(drive), "Drive A: saves");  // a folder written with its last '/'
    // After one insertNextDisk the second disk is the current one, so renaming index 1 must show
    // in the next notice.
    drive.disks[1].name = "data disk";                    // ,name= in PC_DRIVE_A
    EXPECT_EQ(pc::driveNotice(drive), "Drive A: data disk");
    pc::ejectDisk(drive);
    EXPECT_EQ(pc::driveNotice(drive), "Drive A: empty");
    // An empty message adds no trailing separator to the title.
    EXPECT_EQ(pc::windowTitle("quizzatron", drive, ""),
              "quizzatron - Drive A: empty - Ctrl+F4: next disk");
    pc::insertDisk(drive, 0);
    EXPECT_EQ(pc::windowTitle("quizzatron", drive, "screenshot saved as /tmp/x.png"),
              "quizzatron - Drive A: program disk - Ctrl+F4: next disk - screenshot saved as "
              "/tmp/x.png");
}

TEST(WindowNotice, DrawnInThePcsFontInsideItsBoxOnly) {
    const pc::FrameScale scale = pc::makeFrameScale(1600, 1200, {});
    const pc::NoticePlace place = pc::placeNotice("Drive A: empty", 1200);
    EXPECT_EQ(place.pixel, 4);
    EXPECT_EQ(place.box.x, 8);
    EXPECT_EQ(place.box.y + place.box.height, 1200 - 8);  // the bottom left corner
    // 14 characters of 8 font dots, each dot 4 pixels wide, plus 12 pixels of margin at either
    // side: 448 + 24 = 472.
    EXPECT_EQ(place.box.width, 14 * 32 + 24);
    EXPECT_EQ(pc::placeNotice("x", 480).pixel, 1);

    std::vector<std::uint32_t> pixels(1600 * 1200, 0x123456);
    pc::Canvas canvas{pixels.data(), 1600, 1600, 1200};
    pc::drawNotice(canvas, place, "Drive A: empty", scale);
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y) * 1600 + x]; };
    // Every third pixel in both directions is sampled, which keeps the loop short.
    for (int y = 0; y < 1200; y += 3) {
        for (int x = 0; x < 1600; x += 3) {
            const bool inside = x >= place.box.x && x < place.box.x + place.box.width &&
                                y >= place.box.y && y < place.box.y + place.box.height;
            if (inside) continue;
            ASSERT_EQ(at(x, y), 0x123456u) << x << "," << y;
        }
    }
    // The first letter, pixel by pixel of the font, light on dark.
    const pc::Glyph& d = pc::builtinGlyph('D');
    const int left = place.box.x + 12, top = place.box.y + 12;
    for (int row = 0; row < 8; ++row) {
        for (int bit = 0; bit < 8; ++bit) {
            // Comparing two truth values checks unlit dots as well as lit ones. The offsets land
            // inside each 4 x 4 dot: with left at 20, bit 7 is read at x = 20 + 28 + 1 = 49.
            EXPECT_EQ(at(left + bit * 4 + 1, top + row * 4 + 2) == scale.colours[3],
                      (d[static_cast<std::size_t>(row)] & (0x80 >> bit)) != 0)
                << row << "," << bit;
        }
    }
}

TEST(WindowNotice, AWindowTooSmallForItCutsItOff) {
    const pc::FrameScale scale = pc::makeFrameScale(100, 40, {});
    // One element more than the canvas holds: index 4000 lies just past the last row and must keep
    // its 7.
    std::vector<std::uint32_t> pixels(100 * 40 + 1, 7);
    pc::Canvas canvas{pixels.data(), 100, 100, 40};
    pc::drawNotice(canvas, pc::placeNotice("Drive A: a very long name indeed", 40),
                   "Drive A: a very long name indeed", scale);
    EXPECT_EQ(pixels.back(), 7u);
}

// Over a picture of stripes: drawn once, again only when a change touches it, and taken away
// with the picture under it as it was.
TEST(WindowNotice, StandsOverTheChangesAndLeavesThePictureAsItWas) {
    pc::FrameBuffer frame{};
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 37);
    const pc::FrameScale scale = pc::makeFrameScale(700, 500, {});
    // Whatever the scaled picture does not cover keeps this value, and the final comparison needs
    // it back there too.
    std::vector<std::uint32_t> pixels(700 * 500, scale.format.opaque);
    pc::Canvas canvas{pixels.data(), 700, 700, 500};
    pc::scaleFrame(frame, scale, {0, 0, pc::kScreenWidth, pc::kScreenHeight}, canvas);
    const std::vector<std::uint32_t> picture = pixels;

    pc::DriveNotice notice;
    notice.text = "Drive A: data disk";
    std::vector<pc::PixelRect> drawn;
    pc::drawNoticeOver(notice, true, frame, scale, canvas, drawn);
    ASSERT_TRUE(notice.drawn);
    EXPECT_EQ(drawn, std::vector<pc::PixelRect>{notice.place.box});
    EXPECT_NE(pixels, picture);
    const std::vector<std::uint32_t> withNotice = pixels;

    drawn.clear();  // nothing changed under it
    pc::drawNoticeOver(notice, true, frame, scale, canvas, drawn);
    EXPECT_TRUE(drawn.empty());
    const pc::PixelRect& box = notice.place.box;
    // The list now holds the caller's own change, and the redrawn box joins it, hence two entries.
    drawn = {{box.x + 5, box.y + 5, 2, 2}};  // a change under it
    pc::drawNoticeOver(notice, true, frame, scale, canvas, drawn);
    EXPECT_EQ(drawn.size(), 2u);
    EXPECT_EQ(pixels, withNotice);

    drawn.clear();  // its time is up
    // With false the notice goes: its text is cleared, and its box is reported so that the caller
    // can present the restored area.
    pc::drawNoticeOver(notice, false, frame, scale, canvas, drawn);
    EXPECT_FALSE(notice.drawn);
    EXPECT_TRUE(notice.text.empty());
    EXPECT_EQ(drawn, std::vector<pc::PixelRect>{box});
    EXPECT_EQ(pixels, picture);
}

}  // namespace
