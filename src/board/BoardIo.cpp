#include "board/BoardIo.h"

#include <sys/stat.h>
#include <unistd.h>

#include "console/FrontEnd.h"
#include "host/DosPath.h"

namespace board {

time_t FileChangedAt(const std::string& folder, const std::string& name) {
    const std::string host = IsRootedName(name) ? ResolveDosPath(name) : ResolveDosPathIn(folder, name);
    struct stat info {};
    return stat(host.c_str(), &info) == 0 ? info.st_mtime : time_t(-1);
}

time_t ClockNow() { return time(nullptr); }

std::string TypedKey(Console& console) { return WaitKey(console); }

void ShowAndPause(Console& console) {
    FrontEndShow(console);
    usleep(500000);
}

}  // namespace board
