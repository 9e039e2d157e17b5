// Renders the README's pictures from scripted runs on the headless console:
// the title screen, a question screen, the body entry screen and the
// finished bulletin as the board shows it.
// Usage: screenshots DRIVE_C_DIRECTORY OUTPUT_DIRECTORY
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/Run.h"
#include "base/Failure.h"
#include "console/Picture.h"
#include "board/Player.h"
#include "render/Png.h"

namespace {

// Runs the program on keys ("\r" is Enter) until they are used up, then
// saves the screen.
Session Shoot(const std::string& keys, const std::string& path) {
    Session session;
    QueueKeys(session.console, keys);
    try {
        RunProgram(session);
    } catch (const ScriptEnded&) {
    }
    WritePng(path, ScreenPicture(session.console), kPixelWidth, kPixelHeight);
    std::printf("wrote %s\n", path.c_str());
    return session;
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
    // No compiler for pictures: the bulletin is shown by the preview code here.
    if (FILE* config = std::fopen((work / "max" / "trevolt" / "trevolt.cfg").c_str(), "wb")) {
        std::fputs("Screenshots\r\nC:\\MAX\\TREVOLT\\HEADER.MEC\r\n0\r\ntrue\r\nend\r\n", config);
        std::fclose(config);
    }
    fs::create_directories(argv[2]);
    const std::string out = argv[2];
    const std::string toTitle = "xyC:\\MAX\\NEWS.MEC\r\ryNews of the board\r";
    Shoot("", out + "/title.png");
    Shoot(toTitle, out + "/question.png");
    const std::string body = toTitle + "14\r3\r12\rn"
                                       "The file areas are open again.\r"
                                       "New this month: a MECCA tutorial in the\r"
                                       "bulletin section.\r";
    Shoot(body, out + "/body.png");
    // The finished bulletin, as a caller sees it once compiled.
    Session finished;
    QueueKeys(finished.console, body + "q\r");
    RunProgram(finished);
    Console shown;
    DisplayFile bulletin;
    if (!LoadDisplayFile((work / "max" / "NEWS.MEC").string(), bulletin).Done()) return 1;
    PlayDisplay(shown, bulletin, BoardOptions{});
    WritePng(out + "/bulletin.png", ScreenPicture(shown), kPixelWidth, kPixelHeight);
    std::printf("wrote %s/bulletin.png\n", out.c_str());
    fs::remove_all(work);
    return 0;
}
