// A whole run on the headless console driven by any byte stream, decoded
// into keys as the terminal front-end decodes them. Every run
// must end on the closing screen, on the error screen for a file reason, or
// waiting for more keys: never a crash, a hang or an out-of-range console call.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/Run.h"
#include "base/Failure.h"
#include "terminal/KeyDecoder.h"

namespace {

namespace fs = std::filesystem;

// A private drive C:, data home and current directory, made fresh for each
// input so that files written by one run do not pile up. Keys never type "/",
// so every path the run meets stays inside it.
const fs::path& Work() {
    static const fs::path work = [] {
        std::string pattern = (fs::temp_directory_path() / "tallowmire-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data())) std::abort();
        return fs::path(pattern);
    }();
    // Registered once work is built, so that it runs before work is destroyed.
    static const bool removedAtExit = std::atexit([] {
        std::error_code ignored;
        fs::current_path(fs::temp_directory_path(), ignored);
        fs::remove_all(Work(), ignored);
    }) == 0;
    (void)removedAtExit;
    return work;
}

void FreshDrive() {
    const fs::path& work = Work();
    for (const auto& entry : fs::directory_iterator(work)) fs::remove_all(entry.path());
    fs::create_directories(work / "c" / "MAX" / "TREVOLT");
    fs::create_directories(work / "here");
    std::ofstream(work / "c" / "MAX" / "TREVOLT" / "TREVOLT.CFG", std::ios::binary)
        << "Fuzz\r\nC:\\MAX\\HEADER.MEC\r\n0\r\ntrue\r\nend\r\n";
    std::ofstream(work / "c" / "MAX" / "HEADER.MEC", std::ios::binary) << "[cls]\r\n";
    setenv("TALLOWMIRE_DRIVE_C", (work / "c").c_str(), 1);
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    setenv("HOME", work.c_str(), 1);
    fs::current_path(work / "here");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FreshDrive();
    Session session;
    session.console.clockScript = {1234.5f};
    // The input is what a terminal sends: it goes through the key decoder,
    // which must always make progress and give only keys of the console's form.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::replace(bytes.begin(), bytes.end(), '/', '\\');
    const bool utf8 = size % 2 == 0;
    while (!bytes.empty()) {
        std::string key;
        const size_t used = DecodeKey(bytes, false, utf8, key);
        if (used == 0 || used > bytes.size() || key.size() > 2 || (key.size() == 2 && key[0] != '\0')) std::abort();
        if (!key.empty()) session.console.keys.push_back(key);
        bytes.erase(0, used);
    }
    int status = -1;
    try {
        status = RunProgram(session);
    } catch (const ScriptEnded&) {
    }
    const Console& c = session.console;
    if (c.row < 1 || c.row > kRows || c.column < 1 || c.column > kColumns + 1) std::abort();
    if (status == kExitError && session.failure.rfind("invalid", 0) == 0) {
        std::fprintf(stderr, "console misuse: %s\n", session.failure.c_str());
        std::abort();
    }
    return 0;
}
