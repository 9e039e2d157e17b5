/*
 * Draws a splash screen of small pixel pictures and coloured text, prompts for a key, and melts
 * the screen by copying random squares one pixel down. The drawing calls expect the graphics
 * screen that DrawTitleScreen enters. RunDissolve ties the rest together: each step reseeds from
 * the clock before each of its two draws, then captures a square and puts it back lower. The
 * generator's state lives in the caller's RandomSource, so successive runs continue from it.
 */
#include "title/TitleScreen.h"

#include "host/BuildInfo.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/Failure.h"
#include "console/FrontEnd.h"
#include "console/ScreenHelpers.h"
#include "base/Text.h"

namespace {

using Picture = uint8_t[10][10];

// A small flame: red outline, light red inside, a yellow core at its foot.
constexpr Picture kFlamePicture = {
    {0, 0, 0, 4, 0, 0, 4, 0, 0, 0},     {0, 0, 4, 4, 0, 4, 4, 4, 0, 0},    {0, 0, 4, 4, 4, 4, 4, 4, 0, 0},
    {0, 4, 4, 12, 12, 4, 4, 4, 0, 0},   {0, 4, 4, 12, 12, 4, 4, 0, 0, 0},  {0, 4, 4, 12, 12, 4, 4, 0, 0, 0},
    {0, 4, 12, 12, 12, 4, 4, 4, 0, 0},  {0, 4, 12, 14, 14, 12, 4, 4, 0, 0}, {4, 4, 12, 14, 14, 14, 12, 4, 0, 0},
    {4, 4, 12, 14, 14, 14, 12, 4, 0, 0},
};

// A yellow lightning bolt from the top right down to the bottom left.
constexpr Picture kBoltPicture = {
    {0, 0, 0, 0, 0, 0, 14, 14, 14, 0}, {0, 0, 0, 0, 0, 14, 14, 14, 0, 0}, {0, 0, 0, 0, 14, 14, 14, 0, 0, 0},
    {0, 0, 0, 0, 0, 14, 14, 14, 0, 0}, {0, 0, 0, 0, 14, 14, 14, 0, 0, 0}, {0, 0, 0, 14, 14, 14, 0, 0, 0, 0},
    {0, 0, 0, 0, 14, 14, 14, 0, 0, 0}, {0, 0, 0, 14, 14, 14, 0, 0, 0, 0}, {0, 0, 14, 14, 0, 0, 0, 0, 0, 0},
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// x0 and y0 lie one pixel left of and above the picture, because drawing counts from 1: the flame
// at 217, 99 covers x 218 to 227 and y 100 to 109.
struct Placement {
    const Picture& picture;
    int x0, y0;
};

const Placement kPlacements[] = {
    {kFlamePicture, 217, 99},
    {kFlamePicture, 355, 99},
    {kBoltPicture, 131, 155},
    {kBoltPicture, 215, 155},
};

// A negative colour keeps the console's current foreground, so the order of such pieces matters.
struct Piece {
    int row, column, colour;
    const char* text;
};

// The splash texts; the last four print in the colour the third one set.
const Piece kSplash[] = {
    {8, 30, 15, kNameAndVersion},
    {9, 26, 11, "by Kalderon"},
    {11, 15, 9, "Tallowmire 1.0 Maximus Version. Make Bulletins"},
    {12, 15, -1, "at"},
    {12, 19, -1, "ZAVURARID"},
    {12, 30, -1, "Speeds!"},
    {12, 40, -1, "For your Maximus BBS!"},
};

const Piece kPrompt[] = {
    {18, 28, 9, "Press "}, {18, 34, 11, "["}, {18, 35, 15, "ANY"}, {18, 38, 11, "]"}, {18, 40, 9, "to Continue"},
};

void PrintPiece(Console& console, const Piece& piece) {
    PrintAt(console, piece.row, piece.column, piece.colour >= 0 ? piece.colour : console.fg, piece.text);
}

constexpr uint32_t kSeedMask = 0xFFFFFF;
// A full-period step modulo 2^24: the increment is odd and the multiplier is 1 mod 4.
constexpr uint32_t kMultiplier = 0xFD43FD;
constexpr uint32_t kIncrement = 0xC39EC3;

}  // namespace

void DrawTitleScreen(Console& console) {
    EnterGraphicsScreen(console);
    // Zeros in a picture are drawn too, as colour 0; they are not transparent.
    for (const Placement& p : kPlacements)
        for (int r = 1; r <= 10; ++r)
            for (int c = 1; c <= 10; ++c) SetPixel(console, p.x0 + c, p.y0 + r, p.picture[r - 1][c - 1]);
    for (const Piece& piece : kSplash) PrintPiece(console, piece);
}

void WaitForContinue(Console& console) {
    for (const Piece& piece : kPrompt) PrintPiece(console, piece);
    WaitForAnyKey(console);
}

void CaptureBlock(Console& console, int x1, int y1, int x2, int y2, BlockImage& image) {
    const int left = std::min(x1, x2), top = std::min(y1, y2);
    image.width = std::abs(x2 - x1) + 1;
    image.height = std::abs(y2 - y1) + 1;
    if (left < 0 || top < 0 || left + image.width > kPixelWidth || top + image.height > kPixelHeight)
        throw RunFailure("capture outside the screen");
    // Sized only after the bounds check. The dissolve's 49 by 49 squares fit the capacity it
    // reserved, so its steps allocate nothing here.
    image.pixels.resize(size_t(image.width) * image.height);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(&image.pixels[size_t(y) * image.width], &PixelAt(console, left, top + y), image.width);
}

void PutBlock(Console& console, int x, int y, const BlockImage& image) {
    if (x < 0 || y < 0 || x + image.width > kPixelWidth || y + image.height > kPixelHeight)
        throw RunFailure("put outside the screen");
    for (int row = 0; row < image.height; ++row)
        std::memcpy(&PixelAt(console, x, y + row), &image.pixels[size_t(row) * image.width], image.width);
    // The rows were copied straight into the pixels, so the changed area is recorded here. Its far
    // edges are inclusive, hence the - 1.
    DirtyRect& d = console.pixelsDirty;
    d.x1 = std::min(d.x1, x);
    d.y1 = std::min(d.y1, y);
    d.x2 = std::max(d.x2, x + image.width - 1);
    d.y2 = std::max(d.y2, y + image.height - 1);
}

void ReseedFromClock(Console& console, RandomSource& random) {
    // Fold the reading in hundredths (0 to 8,640,000) into 16 bits.
    const uint32_t hundredths = uint32_t(ClockSeconds(console) * 100.0f + 0.5f);
    // For example 8,640,000 is 0x83D600, which folds to 0xD683. The fold replaces the seed's upper
    // 16 bits; the low byte survives and carries the earlier draws forward.
    const uint32_t fold = (hundredths ^ (hundredths >> 16)) & 0xFFFF;
    random.seed = ((random.seed & 0xFF) | (fold << 8)) & kSeedMask;
}

// Advances the seed and scales it to at least 0 and below 1. A seed of 0 becomes 0xC39EC3, giving
// about 0.764.
double NextFraction(RandomSource& random) {
    random.seed = uint32_t((uint64_t(random.seed) * kMultiplier + kIncrement) & kSeedMask);
    return double(random.seed) / double(1 << 24);
}

int RunDissolve(Console& console, RandomSource& random) {
    BlockImage blockStore;
    blockStore.pixels.reserve(49 * 49);
    for (int step = 1; step <= kDissolveSteps; ++step) {
        // Checked before the move, so a key at the first step returns 0.
        if (!ReadKey(console).empty()) return step - 1;
        ReseedFromClock(console, random);
        // x runs from 0 to 570 and y from 0 to 239, so the square and its copy one row lower need
        // 619 by 289 pixels.
        const int x = int(FloorToWhole(NextFraction(random) * 571));
        ReseedFromClock(console, random);
        const int y = int(FloorToWhole(NextFraction(random) * 240));
        // The square passes through a buffer because source and target overlap. Row y itself
        // stays, so its pixels smear downwards.
        CaptureBlock(console, x, y, x + 48, y + 48, blockStore);
        PutBlock(console, x, y + 1, blockStore);
        if (console.live) FrontEndAnimationStep(console);
    }
    return kDissolveSteps;
}
