// The title picture: THE QUIZZATRON over the robot in its cabinet.
#include "disk/tools/title/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace title {

namespace {

void plot(Canvas& c, int x, int y, Colour colour) {
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return;
    c.pixels[y * kWidth + x] = colour;
}

void fillRect(Canvas& c, int x0, int y0, int x1, int y1, Colour colour) {
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) plot(c, x, y, colour);
}

void line(Canvas& c, int x0, int y0, int x1, int y1, Colour colour) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        plot(c, x0, y0, colour);
        if (x0 == x1 && y0 == y1) return;
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

// Half of the width of an ellipse of radii rx, ry at vertical distance dy from its centre.
double ellipseHalfWidth(double rx, double ry, double dy) {
    double t = 1.0 - (dy * dy) / (ry * ry);
    return t <= 0 ? 0 : rx * std::sqrt(t);
}

// A filled ellipse; a pixel belongs to it when its centre does. Screen pixels are 1.2 times
// as tall as wide, so a shape that looks round has ry = rx / 1.2.
void fillEllipse(Canvas& c, double cx, double cy, double rx, double ry, Colour colour) {
    for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry));
         ++y) {
        double h = ellipseHalfWidth(rx, ry, y + 0.5 - cy);
        if (h <= 0) continue;
        for (int x = static_cast<int>(std::floor(cx - h)); x <= static_cast<int>(std::ceil(cx + h));
             ++x)
            if (x + 0.5 >= cx - h && x + 0.5 <= cx + h) plot(c, x, y, colour);
    }
}

// A filled rectangle x0..x1, y0..y1 with corners rounded by rx horizontally, ry vertically.
void fillRoundRect(Canvas& c, int x0, int y0, int x1, int y1, double rx, double ry, Colour colour) {
    for (int y = y0; y <= y1; ++y) {
        double py = y + 0.5;
        double inset = 0;
        double top = y0 + ry, bottom = y1 + 1 - ry;
        if (py < top) inset = rx - ellipseHalfWidth(rx, ry, top - py);
        if (py > bottom) inset = rx - ellipseHalfWidth(rx, ry, py - bottom);
        for (int x = x0; x <= x1; ++x) {
            double px = x + 0.5;
            if (px >= x0 + inset && px <= x1 + 1 - inset) plot(c, x, y, colour);
        }
    }
}

// A rounded frame of the given thickness (in pixels across, lines down).
void roundFrame(Canvas& c, int x0, int y0, int x1, int y1, double rx, double ry, int tx, int ty,
                Colour colour, Colour inside) {
    fillRoundRect(c, x0, y0, x1, y1, rx, ry, colour);
    fillRoundRect(c, x0 + tx, y0 + ty, x1 - tx, y1 - ty, std::max(0.0, rx - tx),
                  std::max(0.0, ry - ty), inside);
}

// --- The big letters: 5 x 7 cells, drawn as blocks ------------------------------------------

struct BigGlyph {
    char code;
    std::array<const char*, 7> rows;
};

const BigGlyph kBigFont[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", "#...#", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
};

const BigGlyph* findGlyph(char code) {
    for (const BigGlyph& g : kBigFont)
        if (g.code == code) return &g;
    return nullptr;
}

struct Lettering {
    int blockW, blockH;  // size of one cell of the 5 x 7 grid
    int gap;             // pixels between letters
    Colour face;
    Colour outline;  // a one-pixel rim all around; Black for none
    Colour shadow;   // the rimmed letters once more, down and right; Black for none
};

int textWidth(const std::string& text, const Lettering& style) {
    int w = 0;
    for (char ch : text) w += (ch == ' ' ? 3 : 5) * style.blockW + style.gap;
    return w - style.gap;
}

using Mask = std::array<bool, kWidth * kHeight>;

bool masked(const Mask& m, int x, int y) {
    return x >= 0 && x < kWidth && y >= 0 && y < kHeight && m[y * kWidth + x];
}

void drawLetters(Canvas& c, int x, int y, const std::string& text, const Lettering& style) {
    Mask face{};
    int cx = x;
    for (char ch : text) {
        if (const BigGlyph* g = findGlyph(ch))
            for (int r = 0; r < 7; ++r)
                for (int col = 0; col < 5; ++col)
                    if (g->rows[r][col] == '#')
                        for (int py = 0; py < style.blockH; ++py)
                            for (int px = 0; px < style.blockW; ++px) {
                                int fx = cx + col * style.blockW + px;
                                int fy = y + r * style.blockH + py;
                                if (fx >= 0 && fx < kWidth && fy >= 0 && fy < kHeight)
                                    face[fy * kWidth + fx] = true;
                            }
        cx += (ch == ' ' ? 3 : 5) * style.blockW + style.gap;
    }
    Mask rim{};
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (masked(face, px + dx, py + dy)) rim[py * kWidth + px] = true;
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px) {
            if (style.shadow != Black && masked(rim, px - 1, py - 2)) plot(c, px, py, style.shadow);
        }
    for (int py = 0; py < kHeight; ++py)
        for (int px = 0; px < kWidth; ++px) {
            if (style.outline != Black && rim[py * kWidth + px]) plot(c, px, py, style.outline);
            if (face[py * kWidth + px]) plot(c, px, py, style.face);
        }
}

// --- The picture ------------------------------------------------------------------------------

void drawTitle(Canvas& c) {
    const Lettering small{2, 2, 3, Cyan, Black, Magenta};
    const Lettering big{4, 2, 4, White, Magenta, Magenta};
    const std::string the = "THE", name = "QUIZZATRON";
    int space = 10;
    int total = textWidth(the, small) + space + textWidth(name, big);
    int x = (kWidth - total) / 2;
    drawLetters(c, x, 1, the, small);
    drawLetters(c, x + textWidth(the, small) + space, 1, name, big);
}

// The cabinet: frames around the question window, the input area and the prompt lines.
void drawCabinet(Canvas& c) {
    // question window: the robot's screen
    roundFrame(c, 17, 19, 302, 76, 6, 5, 3, 2, Cyan, Black);
    roundFrame(c, 21, 22, 298, 73, 3, 2.5, 1, 1, Magenta, Black);
    // input area and prompt lines share one console
    roundFrame(c, 17, 115, 302, 195, 6, 5, 3, 2, Cyan, Black);
    roundFrame(c, 21, 117, 298, 193, 3, 2.5, 1, 1, Magenta, Black);
    fillRect(c, 22, 171, 297, 171, Magenta);
}

void drawPanel(Canvas& c, int x0) {
    // squares cover x0..x0+78, lines 85..107; a lit frame around them
    roundFrame(c, x0 - 5, 81, x0 + 83, 111, 4, 3, 2, 1, White, Black);
    roundFrame(c, x0 - 2, 83, x0 + 80, 109, 1, 1, 1, 1, Magenta, Black);
}

void drawMargins(Canvas& c) {
    // rivets beside the window and the console
    for (int y : {47, 143, 183})
        for (int x : {8, 311}) {
            fillEllipse(c, x + 0.5, y + 0.5, 3, 2.5, White);
            fillEllipse(c, x + 0.5, y + 0.5, 1.5, 1.2, Cyan);
        }
    // speaker grilles beside the panels
    for (int x0 : {3, 297}) {
        roundFrame(c, x0, 83, x0 + 19, 109, 3, 2.5, 1, 1, Cyan, Black);
        for (int y = 87; y <= 105; y += 3) fillRect(c, x0 + 4, y, x0 + 15, y, Magenta);
    }
    // feet
    for (int x : {40, 248}) {
        fillRoundRect(c, x, 196, x + 31, 199, 3, 2, Magenta);
        fillRect(c, x + 8, 196, x + 23, 196, White);
    }
}

}  // namespace

std::vector<Area> reservedAreas() {
    std::vector<Area> areas = {
        {24, 24, 295, 71, "question window"},
        {24, 120, 295, 167, "input area"},
        {24, 176, 295, 191, "prompt lines"},
    };
    for (int x0 : {32, 208})
        for (int y0 : {85, 93, 101})
            for (int k = 0; k < 10; ++k)
                areas.push_back({x0 + 8 * k, y0, x0 + 8 * k + 6, y0 + 6, "light square"});
    return areas;
}

void drawRobot(Canvas& c) {
    const double cx = 160.0;
    // ears, joining the head to the panels
    for (int ex : {115, 197}) {
        fillRoundRect(c, ex, 85, ex + 7, 107, 3, 3, White);
        fillRoundRect(c, ex + 1, 86, ex + 6, 106, 2, 2, Magenta);
    }
    // head, in front of the cabinet's frames
    fillRoundRect(c, 120, 73, 199, 119, 12, 10, Black);
    fillRoundRect(c, 122, 74, 197, 118, 11, 9, White);
    fillRoundRect(c, 124, 75, 195, 117, 10, 8, Cyan);
    // eyes
    for (double ex : {cx - 17, cx + 17}) {
        fillEllipse(c, ex, 90, 11, 9, White);
        fillEllipse(c, ex + 1, 91, 5.5, 4.8, Black);
        fillEllipse(c, ex + 3, 89, 1.5, 1.3, White);
    }
    // cheeks
    fillEllipse(c, cx - 28, 104, 5, 3, Magenta);
    fillEllipse(c, cx + 28, 104, 5, 3, Magenta);
    // smile: an arc of short lines, two pixels thick
    int px = 0, py = 0;
    for (int step = 0; step <= 20; ++step) {
        double t = -0.95 + 1.9 * step / 20;
        int x = static_cast<int>(std::lround(cx + 15 * std::sin(t)));
        int y = static_cast<int>(std::lround(102 + 7 * std::cos(t)));
        if (step > 0) {
            line(c, px, py, x, y, Magenta);
            line(c, px, py + 1, x, y + 1, Magenta);
        }
        px = x, py = y;
    }
}

Canvas drawPicture() {
    Canvas c;
    drawTitle(c);
    drawCabinet(c);
    drawPanel(c, 32);
    drawPanel(c, 208);
    drawRobot(c);
    drawMargins(c);
    return c;
}

// For the preview only: the light squares and some text where the game puts them, to judge
// the picture as the player sees it. Text uses the big letters' grid at one pixel a cell.
void drawDemo(Canvas& c) {
    unsigned state = 0x5C;
    for (int x0 : {32, 208})
        for (int y0 : {85, 93, 101})
            for (int k = 0; k < 10; ++k) {
                state = state * 1103515245u + 12345u;
                Colour colour = (state >> 16) & 1 ? White : Magenta;
                fillRect(c, x0 + 8 * k, y0, x0 + 8 * k + 6, y0 + 6, colour);
            }
    const Lettering text{1, 1, 3, White, Black, Black};
    auto put = [&](int row, const std::string& s) { drawLetters(c, 24, row * 8, s, text); };
    put(3, "DO YOU WANT TO PLAY A NEW GAME,");
    put(4, "REMEMBER AN OLD ONE, OR PLAY THE");
    put(5, "BUILT IN GAME?");
    put(16, "NEW GAME_");
    put(22, "TYPE A RESPONSE, THEN ENTER.  YOU");
    put(23, "CAN ALSO TYPE QUIT, SAVE, OR HELP.");
}

std::vector<std::uint8_t> toVideoBuffer(const Canvas& c) {
    std::vector<std::uint8_t> buffer(kBufferBytes, 0);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            int offset = (y % 2) * 8192 + (y / 2) * 80 + x / 4;
            int shift = 6 - 2 * (x % 4);
            buffer[offset] |= static_cast<std::uint8_t>(c.pixels[y * kWidth + x] << shift);
        }
    return buffer;
}

}  // namespace title
