#include "bulletin/WriteBulletin.h"

#include "bulletin/BulletinFile.h"
#include "console/EditLine.h"
#include "console/ScreenHelpers.h"

namespace {

// Draws the preview frame; each layout ends with one scroll of rows 1-24
// (the line end after the bottom border), which puts everything in place.
// Returns the screen row of the first input line.
int DrawFrame(Console& console, const BulletinOptions& o) {
    ClearScreen(console);
    if (o.hasTitle == 1) {
        SetColours(console, o.lineColour);
        MoveCursor(console, 5, 1);
        PrintLine(console, o.titleBoxTop);
        SetColours(console, 11);
        PrintCentred(console, 2, BodyEntryMessage());
        SetColours(console, o.lineColour);
        MoveCursor(console, 6, 8);
        PrintLine(console, o.borderSide);
        MoveCursor(console, 6, 72);
        PrintLine(console, o.borderSide);
        SetColours(console, o.textColour);
        MoveCursor(console, 6, 10);
        PrintLine(console, TitleField(o.title));
        MoveCursor(console, 7, 1);
        SetColours(console, o.lineColour);
        PrintLine(console, o.borderTop);
        MoveCursor(console, 25, 1);
        SetColours(console, o.lineColour);
        PrintLine(console, o.borderBottom);
        return 7;
    }
    SetColours(console, 11);
    PrintCentred(console, 2, BodyEntryMessage());
    SetColours(console, o.lineColour);
    MoveCursor(console, 5, 1);
    PrintLine(console, o.borderTop);
    MoveCursor(console, 24, 1);
    SetColours(console, o.lineColour);
    PrintLine(console, o.borderBottom);
    return 5;
}

}  // namespace

std::string BodyEntryMessage() {
    return "You are given " + std::to_string(kBodyLineLimit) + " lines to write your bulletin. Q on a blank line quits";
}

void WriteBulletin(Session& session) {
    Console& console = session.console;
    const BulletinOptions& o = session.options;
    BulletinFile file;
    Open(file, o.outputPath, session.config.headerFilePath);
    WriteHead(file, o);
    int inputRow = DrawFrame(console, o);
    for (int line = 1; line <= kBodyLineLimit; ++line, ++inputRow) {
        SetColours(console, 3);
        MoveCursor(console, inputRow, 1);
        PrintLine(console, "> ");
        MoveCursor(console, inputRow, 3);
        EditLine(console, kBodyWidth, o.textColour, 0, 31);
        if (console.inputLine == "q" || console.inputLine == "Q") break;
        WriteBodyLine(file, o, console.inputLine);
    }
    WriteTail(file, o);
    Close(file);
    RunCompiler(console, session.config.compilerCommand, o.outputPath);
    ShowClosingScreen(console);
}

void ShowClosingScreen(Console& console) {
    ClearScreen(console);
    SetColours(console, 9);
    PrintCentred(console, 2, "Thanks for using Tallowmire by by Kalderon");
    SetColours(console, 7);
}
