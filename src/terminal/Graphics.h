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
// limit gets the largest sixel image the terminal takes (XTSMGRAPHICS, asked
// in the batch before DA1; 1000x1000 without an answer that makes sense);
// allAnswered whether every batch's DA1 came before its time was up, and
// sentAt when the last batch was sent (seconds of CLOCK_MONOTONIC).
struct ProbeAnswers {
    int sixelWidth = 1000, sixelHeight = 1000;
    bool allAnswered = true;
    double sentAt = 0;
};
GraphicsProtocol DetectGraphics(int inFd, int outFd, std::string& typedAhead, int& utf8, ProbeAnswers* probes = nullptr);


// A picture of colour numbers 0-15, row by row.
struct IndexedImage {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// The part of a 640x350 picture between two pixel corners (inclusive), scaled
// so that an 8x14 cell becomes cellWidth x cellHeight pixels.
// At scale (0: the largest that fits the cells).
IndexedImage CutAndScale(const std::vector<uint8_t>& picture, int x1, int y1, int x2, int y2, int cellWidth,
                         int cellHeight, int scale = 0);

// The largest whole scale the 640x350 picture is shown at: within the
// terminal's 80x25 cells of cellWidth x cellHeight pixels, centred, and with
// that centring's padding within the sixel limit; 0 where none fits.
int PictureScale(int cellWidth, int cellHeight, int maxWidth, int maxHeight);

// The whole picture as a sixel at the top-left cell shows it: scaled, with
// the padding that centres it on the left and at the top, and no more.
IndexedImage WholePicture(const std::vector<uint8_t>& picture, int cellWidth, int cellHeight, int scale);

// A DCS sixel sequence for the image with the console palette.
std::string SixelSequence(const IndexedImage& image);
// Kitty graphics commands that show the image over cellColumns x cellRows cells at the cursor.
std::string KittySequence(const IndexedImage& image, int cellColumns, int cellRows, int imageId);
