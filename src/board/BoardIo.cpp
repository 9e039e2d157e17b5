#include "board/BoardIo.h"

#include <sys/stat.h>

#include "host/DosPath.h"

namespace board {

time_t FileChangedAt(const std::string& folder, const std::string& name) {
    const std::string host = IsRootedName(name) ? ResolveDosPath(name) : ResolveDosPathIn(folder, name);
    struct stat info {};
    return stat(host.c_str(), &info) == 0 ? info.st_mtime : time_t(-1);
}

time_t ClockNow() { return time(nullptr); }


}  // namespace board
