// Shows a MECCA source file as the board shows it to a caller, and checks it
// for what the compiler will refuse.
#pragma once
#include <ctime>
#include <string>
#include <vector>

#include "console/Console.h"

struct MeccaProblem {
    int line;
    std::string what;
};

// The prompt a caller sees at [enter], trailing blank included.
inline const std::string kPressEnterPrompt = "Press ENTER to continue ";

// The caller whose data [user], [city], [date] and the like show.
struct PreviewCaller {
    std::string name = "Robert Sample";
    std::string city = "Springfield, IL";
    std::string systemName = "The Tallowmire Board";
    std::string sysopName = "Sam Sysop";
    int minutesLeft = 60;
    int calls = 7;
    time_t now = 0;  // 0: the time of the preview
};

struct PreviewResult {
    std::vector<MeccaProblem> problems;  // a bracket never closed stops the display
    std::string chainedFile;             // what [display] chains to, where the display stopped
};

// Draws source on the console as the board's 80x25 screen: colours with the
// compiler's meanings, display codes, caller data, tab stops, Ctrl-Z. With
// interactive, [enter] waits for Enter and [pause] waits half a second (a
// key cuts it short).
PreviewResult ShowMecca(Console& console, const std::string& source, bool interactive, const PreviewCaller& caller = {});
