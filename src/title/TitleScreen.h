// The graphics title screen, its key prompt and the melting dissolve.
#pragma once
#include <cstdint>
#include <vector>

#include "console/Console.h"
#include "records/RandomSource.h"

void DrawTitleScreen(Console& console);
void WaitForContinue(Console& console);

// A captured rectangle of graphics pixels, row by row.
struct BlockImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// Copies the rectangle between two corners (both included) into image.
void CaptureBlock(Console& console, int x1, int y1, int x2, int y2, BlockImage& image);
// Writes image with its top-left pixel at (x, y); it must lie on the screen.
void PutBlock(Console& console, int x, int y, const BlockImage& image);

void ReseedFromClock(Console& console, RandomSource& random);
double NextFraction(RandomSource& random);

constexpr int kDissolveSteps = 3000;
// Melts the title for up to 3000 steps; a key (consumed) ends it at once.
// Returns the number of squares moved.
int RunDissolve(Console& console, RandomSource& random);
