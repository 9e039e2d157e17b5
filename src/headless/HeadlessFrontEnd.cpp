// The front-end of tests and fuzzing: no display, keys only from the queue.
#include <cerrno>
#include <sys/wait.h>

#include "base/Failure.h"
#include "console/FrontEnd.h"

void FrontEndShow(Console&) {}

bool FrontEndFetchKey(Console&, int timeoutMs) {
    if (timeoutMs < 0) throw ScriptEnded{};  // the key script is used up
    return false;
}

void FrontEndAnimationStep(Console&) {}
std::string FrontEndHandOver(Console&) { return {}; }

int FrontEndWaitChild(Console&, int pid, std::string& shown) {
    shown.clear();
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

void FrontEndTakeBack(Console&) {}
