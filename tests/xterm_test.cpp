// The title screen in a real sixel terminal: xterm as a VT340 under Xvfb,
// compared pixel by pixel with the model's own picture of the screen.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "console/Picture.h"
#include "support/TestSupport.h"
#include "support/Tmux.h"
#include "title/TitleScreen.h"

namespace {

const std::string kBinary = TALLOWMIRE_BINARY;

// A default Screenshot, 0 by 0 with no pixels, stands for a capture that couldn't be read.
// Otherwise rgb holds the rows top to bottom without padding, so pixel (x, y) is at y * width + x.
struct Screenshot {
    int width = 0, height = 0;
    std::vector<uint32_t> rgb;  // 0xRRGGBB
};

// The uint8_t casts keep bytes of 0x80 and above from sign-extending over the others. The caller
// must make sure that at + 3 is within data.
uint32_t BigEndian(const std::string& data, size_t at) {
    return (uint32_t(uint8_t(data[at])) << 24) | (uint32_t(uint8_t(data[at + 1])) << 16) |
           (uint32_t(uint8_t(data[at + 2])) << 8) | uint8_t(data[at + 3]);
}

// Counts the zero bits below the mask's lowest set bit: 0xFF00 gives 8. A zero mask gives 0
// instead of looping forever.
int Shift(uint32_t mask) {
    int shift = 0;
    while (mask && !(mask & 1)) mask >>= 1, ++shift;
    return shift;
}

// Reads a 24/32-bit ZPixmap XWD file, as xwd writes it.
Screenshot ReadXwd(const std::string& data) {
    Screenshot shot;
    if (data.size() < 100) return shot;
    const uint32_t headerSize = BigEndian(data, 0), width = BigEndian(data, 16), height = BigEndian(data, 20);
    const uint32_t byteOrder = BigEndian(data, 28), bitsPerPixel = BigEndian(data, 44), bytesPerLine = BigEndian(data, 48);
    const uint32_t red = BigEndian(data, 56), green = BigEndian(data, 60), blue = BigEndian(data, 64);
    const uint32_t colours = BigEndian(data, 76);
    // The pixels follow the header and a colour map of 12 bytes per entry.
    const size_t start = headerSize + size_t(colours) * 12;
    if (bitsPerPixel != 32 || data.size() < start + size_t(bytesPerLine) * height) return shot;
    shot.width = int(width);
    shot.height = int(height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are stepped by bytesPerLine, since they may be padded beyond width * 4.
            const size_t at = start + size_t(y) * bytesPerLine + x * 4;
            uint32_t v = 0;
            // With byteOrder 0 the lowest byte comes first, so 33 22 11 00 (hex) reads as
            // 0x00112233; otherwise the first byte is shifted up by 24.
            for (int b = 0; b < 4; ++b)
                v |= uint32_t(uint8_t(data[at + b])) << (byteOrder == 0 ? 8 * b : 8 * (3 - b));
            shot.rgb.push_back((((v & red) >> Shift(red)) << 16) | (((v & green) >> Shift(green)) << 8) |
                               ((v & blue) >> Shift(blue)));
        }
    return shot;
}

// A failed xwd leaves data empty or short, which ReadXwd turns into an empty Screenshot, so the
// test's loop simply tries again.
std::string Capture(const std::string& display) {
    std::string data;
    FILE* pipe = popen(("DISPLAY=" + display + " xwd -root -silent 2>/dev/null").c_str(), "r");
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) data.append(buffer, n);
    pclose(pipe);
    return data;
}

// Pixels of the top-left 640 x (14 x rows) that differ from the expected
// picture by more than a rounding step in any channel.
int Differences(const Screenshot& shot, const std::vector<uint8_t>& expected, int rows) {
    const int height = rows * kCellHeight;
    // A missing or too small capture counts as a full screen of differences, never as a match.
    if (shot.width < kPixelWidth || shot.height < height) return kPixelWidth * kPixelHeight;
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < kPixelWidth; ++x) {
            // The two pictures have different row lengths: the capture spans the whole root
            // window, the expected one only kPixelWidth.
            const uint32_t got = shot.rgb[size_t(y) * shot.width + x];
            const uint8_t* want = Palette[expected[size_t(y) * kPixelWidth + x]];
            for (int c = 0; c < 3; ++c) {
                const int channel = int((got >> (16 - 8 * c)) & 0xFF);
                // Sixel colours are given in percent, so levels come back rounded. A wanted 170
                // accepts 166 to 174.
                if (std::abs(channel - want[c]) > 4) {
                    if (getenv("XTERM_DEBUG") && differing < 10)
                        std::fprintf(stderr, "%d,%d got %06x want %d\n", x, y, got, expected[size_t(y) * kPixelWidth + x]);
                    ++differing;
                    // A pixel counts once, however many of its channels are off.
                    break;
                }
            }
        }
    return differing;
}

pid_t Spawn(const std::string& command) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The child leads its own process group, which lets Stop signal it together with its
        // descendants through the negative pid.
        setpgid(0, 0);
        execl("/bin/sh", "sh", "-c", command.c_str(), (char*)nullptr);
        // Reached only if execl fails; _exit skips the exit handlers and buffered output inherited
        // from the test process.
        _exit(127);
    }
    return pid;
}

// SIGTERM, so that Xvfb removes its display lock on the way out.
void Stop(pid_t pid) {
    kill(-pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

}  // namespace

// At 80x25 the whole picture; at 80x24 its top 24 cell rows, with nothing scrolled.
TEST(Xterm, TitleScreenShowsPixelExactOverSixel) {
    const SampleDrive drive("");
    const TempDir& dir = drive.dir;
    Console model;
    DrawTitleScreen(model);
    model.keys = {"x"};
    WaitForContinue(model);
    const std::vector<uint8_t> expected = ScreenPicture(model);
    for (const int rows : {25, 24}) {
        SCOPED_TRACE(rows);
        // Process 1234 gets :559 for 25 rows and :558 for 24, so the two rounds never share a
        // display.
        const std::string display = ":" + std::to_string(100 + getpid() % 800 + rows);
        const pid_t server = Spawn("exec Xvfb " + display + " -screen 0 1024x768x24 -nolisten tcp");
        // The server needs time to accept connections before xterm starts.
        std::this_thread::sleep_for(std::chrono::milliseconds(800));
        const pid_t xterm = Spawn(
            "DISPLAY=" + display + " LANG=C.UTF-8 exec xterm -ti vt340 -geometry 80x" + std::to_string(rows) +
            "+0+0 -b 0 -bw 0 +sb -fn '-xos4-terminus-medium-r-normal--14-140-72-72-c-80-iso10646-1' "
            "-xrm 'XTerm*decTerminalID: vt340' -xrm 'XTerm*numColorRegisters: 256' "
            "-xrm 'XTerm*sixelScrolling: false' -e sh -c " +
            ShellQuote("cd " + dir.path + " && TALLOWMIRE_DRIVE_C=" + dir.path + " exec " + kBinary));
        int differing = kPixelWidth * kPixelHeight;
        // Polls for at least ten seconds before giving up, and stops at the first exact match.
        for (int attempt = 0; attempt < 100 && differing > 0; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            differing = Differences(ReadXwd(Capture(display)), expected, rows);
        }
        // xterm goes first, while its display still exists.
        Stop(xterm);
        Stop(server);
        EXPECT_EQ(differing, 0) << "pixels differing from the model's title screen";
    }
}
