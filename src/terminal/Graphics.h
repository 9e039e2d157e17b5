// Pixel output for terminals that can show images: sixel and the kitty
// graphics protocol. Everything else shows the graphics screen as cells.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum class GraphicsProtocol { Cells, Sixel, Kitty };

// Asks the terminal (Primary Device Attributes and a kitty graphics query)
// with a short timeout. TALLOWMIRE_GRAPHICS=cells|sixel|kitty overrides.
// Everything read meanwhile, answers and typing, is left in typedAhead. No
// kitty query is sent inside a multiplexer.
// utf8 gets whether the terminal decodes UTF-8, by where an é leaves the
// cursor (1 yes, 0 no, -1 when it did not say).
GraphicsProtocol DetectGraphics(int inFd, int outFd, std::string& typedAhead, int& utf8);

// A picture of colour numbers 0-15, row by row.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The part of a 640x350 picture between two pixel corners (inclusive), scaled
// so that an 8x14 cell becomes cellWidth x cellHeight pixels.
IndexedImage CutAndScale(const std::vector<uint8_t>& picture, int x1, int y1, int x2, int y2, int cellWidth,
                         int cellHeight);

// A DCS sixel sequence for the image with the console palette.
std::string SixelSequence(const IndexedImage& image);
// Kitty graphics commands that show the image over cellColumns x cellRows cells at the cursor.
std::string KittySequence(const IndexedImage& image, int cellColumns, int cellRows, int imageId);
