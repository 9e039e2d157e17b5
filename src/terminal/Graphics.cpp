#include "terminal/Graphics.h"

#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sixel.h>
#include <termios.h>
#include <unistd.h>
#include <zlib.h>

#include "console/Console.h"
#include "console/Picture.h"
#include "base/Text.h"

namespace {

// libsixel hands its output to a write function; we collect it in a string.
int CollectSixel(char* data, int size, void* text) {
    static_cast<std::string*>(text)->append(data, size_t(size));
    return size;
}

std::string Base64(const unsigned char* data, size_t size) {
    static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    for (size_t i = 0; i < size; i += 3) {
        const unsigned v = (data[i] << 16) | (i + 1 < size ? data[i + 1] << 8 : 0) | (i + 2 < size ? data[i + 2] : 0);
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < size ? kDigits[(v >> 6) & 63] : '=';
        out += i + 2 < size ? kDigits[v & 63] : '=';
    }
    return out;
}

// The column of the last cursor position report in bytes, or 0.
int CursorColumn(const std::string& bytes) {
    const size_t end = bytes.rfind('R');
    if (end == std::string::npos) return 0;
    const size_t semicolon = bytes.rfind(';', end), start = bytes.rfind("\x1b[", end);
    if (semicolon == std::string::npos || start == std::string::npos || semicolon < start) return 0;
    return std::atoi(bytes.c_str() + semicolon + 1);
}

// What a read of the terminal's answers waits for.
enum class Awaited { DeviceAttributes, CursorReport };

// The DA1 answer came: the terminal answers queries.
bool HasDeviceAttributes(const std::string& answers) {
    const size_t da = answers.find("\x1b[?");
    return da != std::string::npos && answers.find('c', da) != std::string::npos;
}

// Reads the terminal's answers until the awaited one has come or the time is up.
std::string ReadAnswers(int inFd, int milliseconds, Awaited awaited = Awaited::DeviceAttributes) {
    std::string answers;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{inFd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) break;
        char buffer[256];
        const ssize_t n = read(inFd, buffer, sizeof buffer);
        if (n <= 0) break;
        answers.append(buffer, size_t(n));
        if (awaited == Awaited::DeviceAttributes ? HasDeviceAttributes(answers) : CursorColumn(answers) > 0) break;
    }
    return answers;
}

// Sixel shows as attribute 4 in the Primary Device Attributes reply.
bool HasSixelAttribute(const std::string& answers) {
    const size_t start = answers.find("\x1b[?");
    if (start == std::string::npos) return false;
    const size_t end = answers.find('c', start);
    for (const std::string& attribute : SplitFields(answers.substr(start + 3, end - start - 3), ";"))
        if (attribute == "4") return true;
    return false;
}


// tmux or GNU screen by their own answers: XTVERSION "tmux ...", or DA2 84
// (tmux) or 83 (screen).
bool MultiplexerAnswered(const std::string& answers) {
    if (answers.find("\x1bP>|tmux") != std::string::npos) return true;
    const size_t da2 = answers.find("\x1b[>");
    if (da2 == std::string::npos) return false;
    const int kind = std::atoi(answers.c_str() + da2 + 3);
    return kind == 84 || kind == 83;
}

// Inside tmux or GNU screen a kitty query would become the window title,
// and neither passes pictures on.
bool InMultiplexer() {
    const char* term = std::getenv("TERM");
    const std::string type = term ? term : "";
    return std::getenv("TMUX") || std::getenv("STY") || type.rfind("screen", 0) == 0 || type.rfind("tmux", 0) == 0;
}

}  // namespace

namespace {

double MonotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// XTSMGRAPHICS's answer for sixel's largest image, "ESC[?2;0;W;HS"; false
// for none or one that makes no sense.
bool SixelLimit(const std::string& answers, int& width, int& height) {
    const size_t at = answers.find("\x1b[?2;0;");
    if (at == std::string::npos) return false;
    const size_t end = answers.find('S', at);
    if (end == std::string::npos) return false;
    const std::vector<std::string> fields = SplitFields(answers.substr(at + 3, end - at - 3), ";");
    if (fields.size() != 4) return false;
    const int w = std::atoi(fields[2].c_str()), h = std::atoi(fields[3].c_str());
    if (w < 1 || h < 1) return false;
    width = w;
    height = h;
    return true;
}

}  // namespace

GraphicsProtocol DetectGraphics(int inFd, int outFd, std::string& typedAhead, int& utf8, ProbeAnswers* probes) {
    utf8 = -1;
    ProbeAnswers own;
    ProbeAnswers& said = probes ? *probes : own;
    if (const char* forced = std::getenv("TALLOWMIRE_GRAPHICS")) {
        if (std::strcmp(forced, "sixel") == 0) return GraphicsProtocol::Sixel;
        if (std::strcmp(forced, "kitty") == 0) return GraphicsProtocol::Kitty;
        if (std::strcmp(forced, "cells") == 0) return GraphicsProtocol::Cells;
    }
    termios saved{};
    if (tcgetattr(inFd, &saved) != 0) return GraphicsProtocol::Cells;
    termios raw = saved;
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(inFd, TCSANOW, &raw);
    // First what the terminal is (XTVERSION, DA2), then DA1, which every
    // terminal answers, in order. Only where the answers show no multiplexer
    // (they cross ssh, where TMUX and TERM may not) the kitty query, which a
    // multiplexer would make its window title.
    const std::string first = "\x1b[>0q\x1b[>c\x1b[c";
    ssize_t ignored = write(outFd, first.data(), first.size());
    said.sentAt = MonotonicSeconds();
    std::string answers = ReadAnswers(inFd, 300);
    said.allAnswered = HasDeviceAttributes(answers);
    if (HasDeviceAttributes(answers) && !InMultiplexer() && !MultiplexerAnswered(answers)) {
        // The largest sixel image too (XTSMGRAPHICS), before DA1: no extra wait.
        const std::string query = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[?2;4;0S\x1b[c";
        ignored = write(outFd, query.data(), query.size());
        said.sentAt = MonotonicSeconds();
        const std::string more = ReadAnswers(inFd, 300);
        said.allAnswered = HasDeviceAttributes(more);
        answers += more;
        SixelLimit(more, said.sixelWidth, said.sixelHeight);
    }
    if (HasDeviceAttributes(answers)) {
        // An é in UTF-8 is one column where the terminal decodes UTF-8, two
        // where it does not: the cursor's column tells, whatever the locale.
        const std::string probe = "\r\xc3\xa9\x1b[6n";
        ignored = write(outFd, probe.data(), probe.size());
        said.sentAt = MonotonicSeconds();
        std::string report = ReadAnswers(inFd, 300, Awaited::CursorReport);
        said.allAnswered = said.allAnswered && CursorColumn(report) > 0;
        utf8 = CursorColumn(report) == 2 ? 1 : CursorColumn(report) == 3 ? 0 : -1;
        ignored = write(outFd, "\r\x1b[K", 4);
        answers += report;
    }
    (void)ignored;
    tcsetattr(inFd, TCSANOW, &saved);
    typedAhead = answers;  // the key decoder drops the answers in it, and any that come late
    if (answers.find("\x1b_Gi=31;OK") != std::string::npos) return GraphicsProtocol::Kitty;
    if (HasSixelAttribute(answers)) return GraphicsProtocol::Sixel;
    return GraphicsProtocol::Cells;
}

namespace {

// The palette colour nearest to an RGB colour.
uint8_t NearestColour(const long rgb[3]) {
    uint8_t best = 0;
    long bestDistance = -1;
    for (int c = 0; c < 16; ++c) {
        long distance = 0;
        for (int k = 0; k < 3; ++k) distance += (rgb[k] - Palette[c][k]) * (rgb[k] - Palette[c][k]);
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = uint8_t(c);
        }
    }
    return best;
}

// How much of target pixel t (of size `to` source units) source pixel s (of
// size `from`) covers, both measured in units of 1/(from*to) of a pixel.
long Overlap(int t, int s, int from, int to) {
    const long start = long(t) * from, end = start + from;  // the target pixel, in source pixels * to
    const long sStart = long(s) * to, sEnd = sStart + to;
    return std::max(0L, std::min(end, sEnd) - std::max(start, sStart));
}

}  // namespace

namespace {

// How far the picture at scale reaches into the cells' area along one side:
// the padding that centres it, then the picture itself.
int PaddedExtent(int area, int pixels, int scale) { return (area - pixels * scale) / 2 + pixels * scale; }

}  // namespace

int PictureScale(int cellWidth, int cellHeight, int maxWidth, int maxHeight) {
    const int areaWidth = kColumns * cellWidth, areaHeight = kRows * cellHeight;
    for (int scale = std::min(areaWidth / kPixelWidth, areaHeight / kPixelHeight); scale >= 1; --scale)
        if (PaddedExtent(areaWidth, kPixelWidth, scale) <= maxWidth && PaddedExtent(areaHeight, kPixelHeight, scale) <= maxHeight)
            return scale;
    return 0;
}

IndexedImage WholePicture(const std::vector<uint8_t>& picture, int cellWidth, int cellHeight, int scale) {
    IndexedImage all = CutAndScale(picture, 0, 0, kPixelWidth - 1, kPixelHeight - 1, cellWidth, cellHeight, scale);
    const int width = std::min(all.width, PaddedExtent(kColumns * cellWidth, kPixelWidth, scale));
    const int height = std::min(all.height, PaddedExtent(kRows * cellHeight, kPixelHeight, scale));
    IndexedImage cut{width, height, std::vector<uint8_t>(size_t(width) * size_t(height))};
    for (int y = 0; y < height; ++y)
        std::copy_n(&all.pixels[size_t(y) * size_t(all.width)], width, &cut.pixels[size_t(y) * size_t(width)]);
    return cut;
}

IndexedImage CutAndScale(const std::vector<uint8_t>& picture, int x1, int y1, int x2, int y2, int cellWidth,
                         int cellHeight, int scaleAsked) {
    IndexedImage image;
    const int width = x2 - x1 + 1, height = y2 - y1 + 1;
    image.width = width * cellWidth / kCellWidth;
    image.height = height * cellHeight / kCellHeight;
    image.pixels.resize(size_t(image.width) * image.height);
    // The picture at the largest whole scale that fits the pixels of the
    // 80x25 cells, centred in them: every source pixel a square of whole
    // target pixels, so no stroke fades.
    const int scale = scaleAsked > 0 ? scaleAsked : std::min(kColumns * cellWidth / kPixelWidth, kRows * cellHeight / kPixelHeight);
    const int left = (kColumns * cellWidth - kPixelWidth * scale) / 2, top = (kRows * cellHeight - kPixelHeight * scale) / 2;
    const int originX = x1 / kCellWidth * cellWidth, originY = y1 / kCellHeight * cellHeight;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            uint8_t& out = image.pixels[size_t(y) * image.width + x];
            if (scale >= 1) {
                const int sx = (originX + x - left), sy = (originY + y - top);
                const bool inside = sx >= 0 && sy >= 0 && sx / scale < kPixelWidth && sy / scale < kPixelHeight;
                out = inside ? picture[size_t(sy / scale) * kPixelWidth + size_t(sx / scale)] : 0;
                continue;
            }
            // Shrinking: the average colour of the source pixels under the target
            // pixel, weighted by how much of it each covers, so that no stroke
            // of a letter is dropped.
            long rgb[3] = {0, 0, 0}, total = 0;
            const int sx0 = x * kCellWidth / cellWidth, sx1 = ((x + 1) * kCellWidth - 1) / cellWidth;
            const int sy0 = y * kCellHeight / cellHeight, sy1 = ((y + 1) * kCellHeight - 1) / cellHeight;
            for (int sy = sy0; sy <= sy1 && sy < height; ++sy) {
                const long wy = Overlap(y, sy, kCellHeight, cellHeight);
                for (int sx = sx0; sx <= sx1 && sx < width; ++sx) {
                    const long weight = wy * Overlap(x, sx, kCellWidth, cellWidth);
                    const uint8_t c = picture[size_t(y1 + sy) * kPixelWidth + x1 + sx] & 15;
                    for (int k = 0; k < 3; ++k) rgb[k] += weight * Palette[c][k];
                    total += weight;
                }
            }
            for (long& v : rgb) v = total ? v / total : 0;
            out = NearestColour(rgb);
        }
    }
    return image;
}

std::string SixelSequence(const IndexedImage& image) {
    std::string text;
    sixel_output_t* output = nullptr;
    sixel_dither_t* dither = nullptr;
    if (SIXEL_FAILED(sixel_output_new(&output, CollectSixel, &text, nullptr))) return {};
    if (SIXEL_FAILED(sixel_dither_new(&dither, 16, nullptr))) {
        sixel_output_unref(output);
        return {};
    }
    unsigned char palette[16 * 3];
    std::memcpy(palette, Palette, sizeof palette);
    sixel_dither_set_palette(dither, palette);
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    std::vector<unsigned char> pixels(image.pixels.begin(), image.pixels.end());
    sixel_encode(pixels.data(), image.width, image.height, 0, dither, output);
    sixel_dither_unref(dither);
    sixel_output_unref(output);
    return text;
}

std::string KittySequence(const IndexedImage& image, int cellColumns, int cellRows, int imageId) {
    std::vector<unsigned char> rgb(size_t(image.width) * image.height * 3);
    for (size_t i = 0; i < image.pixels.size(); ++i) std::memcpy(&rgb[i * 3], Palette[image.pixels[i] & 15], 3);
    uLongf packedSize = compressBound(uLong(rgb.size()));
    std::vector<unsigned char> packed(packedSize);
    compress2(packed.data(), &packedSize, rgb.data(), uLong(rgb.size()), 6);
    const std::string data = Base64(packed.data(), packedSize);
    std::string out;
    const size_t chunk = 4096;
    for (size_t at = 0; at < data.size(); at += chunk) {
        const bool more = at + chunk < data.size();
        out += "\x1b_G";
        if (at == 0)
            out += "a=T,q=2,C=1,f=24,o=z,i=" + std::to_string(imageId) + ",s=" + std::to_string(image.width) +
                   ",v=" + std::to_string(image.height) + ",c=" + std::to_string(cellColumns) + ",r=" + std::to_string(cellRows) +
                   ",";
        out += std::string("m=") + (more ? "1" : "0") + ";" + data.substr(at, chunk) + "\x1b\\";
    }
    return out;
}
