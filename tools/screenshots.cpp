// Renders the README's pictures from scripted runs on the headless console:
// the title screen, a question screen and the body entry screen.
// Usage: screenshots DRIVE_C_DIRECTORY OUTPUT_DIRECTORY
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Run.h"
#include "console/Failure.h"
#include "console/Picture.h"
#include "render/Png.h"

namespace {

// Runs the program on keys ("\r" is Enter) until they are used up, then
// saves the screen.
void Shoot(const std::string& keys, const std::string& path) {
    Session session;
    QueueKeys(session.console, keys);
    try {
        RunProgram(session);
    } catch (const ScriptEnded&) {
    }
    WritePng(path, ScreenPicture(session.console), kPixelWidth, kPixelHeight);
    std::printf("wrote %s\n", path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: screenshots DRIVE_C_DIRECTORY OUTPUT_DIRECTORY\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path work = fs::temp_directory_path() / "tallowmire-screenshots";
    fs::remove_all(work);
    fs::copy(argv[1], work, fs::copy_options::recursive);
    setenv("TALLOWMIRE_DRIVE_C", work.c_str(), 1);
    fs::create_directories(argv[2]);
    const std::string out = argv[2];
    const std::string toTitle = "xyC:\\MAX\\NEWS.MEC\r\ryNews of the board\r";
    Shoot("", out + "/title.png");
    Shoot(toTitle, out + "/question.png");
    Shoot(toTitle + "14\r3\r12\rn"
                    "The file areas are open again.\r"
                    "New this month: a MECCA tutorial in the\r"
                    "bulletin section.\r",
          out + "/body.png");
    fs::remove_all(work);
    return 0;
}
