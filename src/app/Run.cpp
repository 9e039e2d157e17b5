#include "app/Run.h"

#include <new>

#include "records/Config.h"
#include "bulletin/CheckBulletin.h"
#include "bulletin/ClosingScreen.h"
#include "bulletin/HandOff.h"
#include "bulletin/WriteBulletin.h"
#include "base/Failure.h"
#include "host/LastWords.h"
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
    session.config = ReadConfig(session.configPath);
    WaitForContinue(session.console);
    RunDissolve(session.console, session.random);
    if (!RunQuestionnaire(session)) return ShowClosingScreen(session.console);
    WriteBulletin(session);
    RunCompiler(session);
    ClearLastWords();
    for (std::string& line : CheckBulletin(session)) session.report.push_back(std::move(line));
    ShowClosingScreen(session.console);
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
        return session.compilerStatus == 0 ? kExitClosing : kExitCompileFailed;
    } catch (const std::exception& failure) {  // RunFailure, and lack of memory
        const auto* run = dynamic_cast<const RunFailure*>(&failure);
        session.failure = dynamic_cast<const std::bad_alloc*>(&failure) ? "out of memory" : failure.what();
        session.report = {"tallowmire: " + session.failure};
        if (run && !run->hint.empty()) session.report.push_back("tallowmire: " + run->hint);
        TakeLastWords(session.report);  // a bulletin left half written
    }
    ErrorExit(session.console);
    return kExitError;
}
