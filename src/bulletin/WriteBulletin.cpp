#include "bulletin/WriteBulletin.h"

#include "base/Cp437.h"

#include "host/DosPath.h"
#include "bulletin/BulletinFile.h"
#include "host/LastWords.h"
#include "console/EditLine.h"
#include "console/ScreenHelpers.h"

namespace {

// Draws the preview frame; each layout ends with one scroll of rows 1-24
// (the line end after the bottom border), which puts everything in place.
// Returns the screen row of the first input line.
int DrawFrame(Console& console, const BulletinOptions& o) {
    ClearScreen(console);
    if (o.hasTitle == 1) {
        PrintAt(console, 5, 1, o.lineColour, o.titleBoxTop);
        SetColours(console, 11);
        PrintCentred(console, 2, BodyEntryMessage());
        PrintAt(console, 6, 8, o.lineColour, o.borderSide);
        PrintAt(console, 6, 72, o.lineColour, o.borderSide);
        PrintAt(console, 6, 10, o.textColour, TitleField(o.title));
        PrintAt(console, 7, 1, o.lineColour, o.borderTop);
        PrintAt(console, 25, 1, o.lineColour, o.borderBottom);
        return 7;
    }
    SetColours(console, 11);
    PrintCentred(console, 2, BodyEntryMessage());
    PrintAt(console, 5, 1, o.lineColour, o.borderTop);
    PrintAt(console, 24, 1, o.lineColour, o.borderBottom);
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
    OpenBulletin(file, o.outputPath, session.config.headerFilePath,
         session.configPath.empty() ? "" : ResolveDosPath(session.configPath), &session.config.owner);
    // Until the bulletin is complete, an early end removes the partial file,
    // or, once a line is typed, keeps it and says where it is.
    SetLastWords(file.partialPath, "");
    const std::string kept = "tallowmire: " + o.outputPath + (file.replaces ? " left as it was" : " not written") +
                             "; the lines typed are in " + HostText(file.partialPath);
    WriteHead(file, o);
    int inputRow = DrawFrame(console, o);
    for (int line = 1; line <= kBodyLineLimit; ++line, ++inputRow) {
        PrintAt(console, inputRow, 1, 3, "> ");
        MoveCursor(console, inputRow, 3);
        EditLine(console, kBodyWidth, o.textColour, 0, 31);
        if (console.inputLine == "q" || console.inputLine == "Q") break;
        WriteBodyLine(file, o, console.inputLine);
        session.body.push_back(console.inputLine);
        if (++session.bodyLines == 1) SetLastWords("", kept);
    }
    WriteTail(file, o);
    CloseBulletin(file);
    // The closing line names the file changed: the one a link names.
    session.report = {"tallowmire: wrote " + o.outputPath + " (" + HostText(file.target) + "), " +
                      std::to_string(session.bodyLines) + (session.bodyLines == 1 ? " body line" : " body lines")};
    SetLastWords("", session.report.back());  // a signal during the compile still says so
    if (!file.ownerNote.empty()) session.report.push_back(file.ownerNote);
}
