#include "app/Run.h"

#include <new>

#include "app/Config.h"
#include "console/Failure.h"
#include "questionnaire/Questionnaire.h"
#include "title/TitleScreen.h"

namespace {

const char* const kUsageLines[] = {
    "",
    "Command Line:",
    "trevolt.exe <config file>",
    "",
    "<config file> = full path to trevolt.cfg",
    "",
    "ex: trevolt.exe c:\\max\\trevolt\\trevolt.cfg",
    "    trevolt.exe trevolt.cfg",
};

void RunStages(Session& session) {
    session.options = BulletinOptions{};  // hasTitle starts at 1
    session.configPath = kConfigPath;
    ClearScreen(session.console);
    DrawTitleScreen(session.console);
    ReadConfig(session);
    WaitForContinue(session.console);
    RunDissolve(session.console, session.random);
    RunQuestionnaire(session);
}

}  // namespace

void ErrorExit(Console& console) {
    EnterTextScreen(console);
    ClearScreen(console);
    SetColours(console, 12);
    PrintLine(console, "Tallowmire has detected an error!");
    SetColours(console, 7);
    for (const char* line : kUsageLines) PrintLine(console, line);
    SetColours(console, 7);
}

int RunProgram(Session& session) {
    try {
        RunStages(session);
        return kExitClosing;
    } catch (const std::exception& failure) {  // RunFailure, and lack of memory
        session.failure = failure.what();
        ErrorExit(session.console);
        return kExitError;
    }
}
