#include "questionnaire/Questionnaire.h"

#include "console/EditLine.h"
#include "console/ScreenHelpers.h"
#include "base/Text.h"
#include "questionnaire/Tables.h"

namespace {

const std::string kTitleQuestionHeading =
    "                     Do you want a TITLE for you bulletin?                      ";
const std::string kTitleEntryHeading =
    "                        Enter a TITLE for the bulletin:                         ";
const std::string kTextColourHeading =
    "             Select which colour you'd like your text to be:                    ";
const std::string kLineColourHeading =
    "             Select which colour you'd like your lines to be:                   ";
const std::string kBorderHeading =
    "                Select which border you'd like to use :                         ";

// A blue input bar of width + 1 cells, then a light cyan field on it.
const std::string& EditOnBar(Console& console, int row, int column, int width, int barColour = 11) {
    SetColours(console, barColour, 1);
    MoveCursor(console, row, column);
    PrintLine(console, Spaces(width + 1));
    MoveCursor(console, row, column);
    EditLine(console, width, 11, 1, 31);
    return console.inputLine;
}

// What the output path screen decided.
enum class PathAnswer { Again, Quit, Accepted };

PathAnswer AskOutputPath(Session& session) {
    Console& console = session.console;
    EnterTextScreen(console);
    ClearScreen(console);
    SetColours(console, 14);
    PrintLine(console, "Enter FULL path and file name of file to be created. Q alone Quits");
    SetColours(console, 11);
    PrintLine(console, "Example: C:\\MAX\\MISC\\BULLETIN.MEC");
    SetColours(console, 12);
    PrintLine(console, "NOTE: Include .MEC extension!");
    const std::string typed = EditOnBar(console, 5, 1, 50);
    if (typed.empty()) return PathAnswer::Again;
    session.options.outputPath = typed;
    if (UpperCase(typed) == "Q") return PathAnswer::Quit;
    if (UpperCase(RightPart(typed, 4)) != ".MEC") return PathAnswer::Again;
    return PathAnswer::Accepted;
}

void AskExtraLine(Session& session) {
    Console& console = session.console;
    ClearScreen(console);
    SetColours(console, 9);
    PrintLine(console, "Now type in any extra MECCA code to add to the end of the file.");
    PrintLine(console, "For example:  [display]misc\\filechek");
    PrintLine(console, "You get 1 line; just press enter for none.");
    session.options.extraMeccaLine = EditOnBar(console, 5, 1, 50, 14);
}

void ShowTitleQuestion(Session& session) {
    Console& console = session.console;
    ShowBanner(console, kTitleQuestionHeading);
    PrintLine(console, "");
    PrintLine(console, "");
    SetColours(console, 11);
    PrintLine(console, "Yes I do");
    PrintLine(console, "No I don't");
    PrintAt(console, 4, 1, 14, "Y");
    PrintAt(console, 5, 1, 14, "N");
    // The key is remembered: a second pass takes the earlier "Y" at once.
    WaitYesNo(console, session.answerKey, "Y", "N");
}

void AskTitle(Session& session) {
    Console& console = session.console;
    for (;;) {
        ShowTitleQuestion(session);
        if (UpperCase(session.answerKey) == "N") {
            session.options.hasTitle = 0;
            return;
        }
        ShowBanner(console, kTitleEntryHeading);
        SetColours(console, 14);
        PrintLine(console, "");
        PrintLine(console, "Title :");
        const std::string typed = EditOnBar(console, 5, 1, 60);
        if (!typed.empty()) {
            session.options.title = TrimRight(TrimLeft(typed));
            return;
        }
    }
}

// One colour menu; returns the entry chosen.
const ColourEntry& AskColour(Console& console, const std::string& heading) {
    for (;;) {
        ShowBanner(console, heading);
        PrintLine(console, "");
        for (const ColourEntry& entry : ColourTokenTable) {
            SetColours(console, entry.number);
            PrintLine(console, entry.menuLine);
        }
        PrintLine(console, "");
        SetColours(console, 14);
        PrintLine(console, "Choice : ");
        const double number = TextToNumber(EditOnBar(console, 19, 10, 2));
        if (number > 15 || number < 1) continue;
        return ColourTokenTable[RoundToWhole(number) - 1];
    }
}

void AskBorder(Session& session) {
    Console& console = session.console;
    for (;;) {
        ShowBanner(console, kBorderHeading);
        for (int style = 1; style <= 4; ++style) PrintAt(console, 2 + 2 * style, 1, 11, BorderSample(style));
        PrintAt(console, 12, 1, 14, "Choice : ");
        const double number = TextToNumber(EditOnBar(console, 12, 10, 1));
        if (number > 4 || number < 1) continue;
        const BorderStrings b = BorderStyle(int(RoundToWhole(number)), session.options.hasTitle == 1);
        session.options.borderTop = b.top;
        session.options.borderSide = b.side;
        session.options.borderBottom = b.bottom;
        if (session.options.hasTitle == 1) session.options.titleBoxTop = b.titleBoxTop;
        return;
    }
}

void AskPause(Session& session) {
    Console& console = session.console;
    BulletinOptions& o = session.options;
    ClearScreen(console);
    PrintAt(console, 1, 1, 9, "Would you like a pause in your bulletin? Y/N");
    PrintAt(console, 1, 40, 12, "?");
    PrintAt(console, 1, 42, 14, "Y/N");
    PrintAt(console, 1, 43, 11, "/");
    session.answerKey.clear();
    WaitYesNo(console, session.answerKey, "Y", "N");
    if (UpperCase(session.answerKey) == "N") return;

    PrintAt(console, 2, 1, 9, "Would you like the pause (B)efore or (A)fter the Press ENTER to Continue?");
    PrintAt(console, 2, 26, 11, "( )");
    PrintAt(console, 2, 38, 11, "( )");
    PrintAt(console, 2, 27, 14, "B");
    PrintAt(console, 2, 39, 14, "A");
    PrintAt(console, 2, 73, 12, "?");
    session.answerKey.clear();
    WaitYesNo(console, session.answerKey, "B", "A");
    o.pausePlacement = UpperCase(session.answerKey);

    PrintAt(console, 3, 1, 9, "How long do you want the pause to be? (in seconds, 1-10) ");
    PrintAt(console, 3, 39, 11, "(in seconds, 1-10)");
    PrintAt(console, 3, 37, 12, "?");
    for (;;) {
        MoveCursor(console, 3, 58);
        PrintLine(console, Spaces(3));
        MoveCursor(console, 3, 58);
        EditLine(console, 2, 14, 0, 31);
        for (int seconds = 1; seconds <= 10; ++seconds) {
            if (console.inputLine == std::to_string(seconds)) {
                o.pauseSeconds = seconds;
                return;
            }
        }
    }
}

}  // namespace

bool RunQuestionnaire(Session& session) {
    for (;;) {
        const PathAnswer answer = AskOutputPath(session);
        if (answer == PathAnswer::Quit) return false;
        if (answer == PathAnswer::Accepted) break;
    }
    AskExtraLine(session);
    AskTitle(session);
    const ColourEntry& text = AskColour(session.console, kTextColourHeading);
    session.options.textColour = text.number;
    session.options.textColourToken = text.token;
    AskBorder(session);
    const ColourEntry& line = AskColour(session.console, kLineColourHeading);
    session.options.lineColour = line.number;
    session.options.lineColourToken = line.token;
    AskPause(session);
    return true;
}
