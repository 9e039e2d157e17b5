// Tallowmire: builds one MECCA bulletin for a Maximus BBS per run.
#include <cstdio>
#include <string>
#include <unistd.h>

#include "host/Process.h"
#include "app/Run.h"
#include "base/Failure.h"
#include "host/LastWords.h"
#include "host/Identity.h"
#include "base/Cp437.h"
#include "terminal/Terminal.h"

int main() {
    OpenStandardDescriptors();
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "tallowmire: standard input and output must be a terminal\n");
        return 1;
    }
    static Session session;
    int status;
    try {
        TerminalOpen(session.console);
    } catch (const RunFailure& failure) {
        std::fprintf(stderr, "tallowmire: %s\n", HostText(failure.what()).c_str());
        return 1;
    }
    try {
        status = RunProgram(session);
    } catch (const TerminalLost&) {
        TerminalAbandon();
        std::fprintf(stderr, "tallowmire: the terminal went away\n");
        SayLastWords();
        return 1;
    } catch (...) {
        TerminalAbandon();
        throw;
    }
    TerminalClose(session.console);
    // What happened, below the last screen.
    for (const std::string& note : TakeActingNotes()) SayToSysop("tallowmire: " + note);
    for (const std::string& line : session.report) SayToSysop(HostText(line));
    return status;
}
