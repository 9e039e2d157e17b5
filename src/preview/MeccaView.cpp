#include "preview/MeccaView.h"

#include <set>

#include "preview/BoardScreen.h"
#include "preview/MeccaLanguage.h"

namespace {

constexpr int kPauseMilliseconds = 500;

// What the interpreter keeps while it walks through a file.
struct Display {
    BoardScreen screen;
    MeccaScanner scanner;
    bool interactive;
    const PreviewCaller& caller;
    bool skipLineEnd = false;  // [enter] takes the line end that follows it
    bool stopped = false;      // [display] chained away
    PreviewResult result;
};

std::string Ordinal(int n) {
    const int tens = n % 100, units = n % 10;
    const char* suffix = tens >= 11 && tens <= 13 ? "th" : units == 1 ? "st" : units == 2 ? "nd" : units == 3 ? "rd" : "th";
    return std::to_string(n) + suffix;
}

std::string TimeText(time_t when, const char* format) {
    char text[32];
    tm local{};
    localtime_r(&when, &local);
    strftime(text, sizeof text, format, &local);
    return text;
}

// The caller data a word shows, or nothing for a word that is no caller data.
bool CallerData(const Display& d, const std::string& word, std::string& text) {
    const PreviewCaller& c = d.caller;
    const time_t now = c.now ? c.now : time(nullptr);
    if (word == "user" || word == "name") text = c.name;
    else if (word == "first" || word == "fname") text = c.name.substr(0, c.name.find(' '));
    else if (word == "city") text = c.city;
    else if (word == "date") text = TimeText(now, "%d %b %y");
    else if (word == "time") text = TimeText(now, "%H:%M:%S");
    else if (word == "usercall") text = Ordinal(c.calls);
    else if (word == "remain" || word == "minutes") text = std::to_string(c.minutesLeft);
    else if (word == "timeoff") text = TimeText(now + c.minutesLeft * 60, "%H:%M");
    else if (word == "lastcall") text = TimeText(now - 86400, "%d %b %y");
    else if (word == "sys_name") text = c.systemName;
    else if (word == "sysop_name") text = c.sysopName;
    else return false;
    return true;
}

void Print(Display& d, const std::string& text) {
    for (unsigned char ch : text) BoardPut(d.screen, ch);
}

// A byte of text or one written by number: the controls act as they do on
// the caller's terminal.
void PutByte(Display& d, int byte) {
    switch (byte) {
    case 0: case 7: return;
    case 8: return BoardBackspace(d.screen);
    case 9: return BoardTab(d.screen);
    case 10: return BoardLineFeed(d.screen);
    case 12: return BoardClear(d.screen);
    case 13: return BoardCarriageReturn(d.screen);
    default: BoardPut(d.screen, (unsigned char)byte);
    }
}

void PressEnter(Display& d) {
    Print(d, kPressEnterPrompt);
    if (d.interactive) {
        BoardSync(d.screen);
        while (WaitKey(d.screen.console) != "\r") {
        }
    }
    BoardNewLine(d.screen);
    d.skipLineEnd = true;
}

void Pause(Display& d) {
    if (!d.interactive) return;
    BoardSync(d.screen);
    WaitKeyFor(d.screen.console, kPauseMilliseconds);
}

// A colour word and, with "on", its background; any other colour word sets
// its colour on black.
void SetColour(Display& d, int colour, const std::vector<std::string>& words, size_t& k) {
    BoardScreen& s = d.screen;
    s.fg = colour;
    s.bg = 0;
    s.blink = false;
    if (k + 2 < words.size() && LowerCase(words[k + 1]) == "on") {
        const int background = MeccaColour(LowerCase(words[k + 2]));
        if (background >= 0) s.bg = background & 7;
        k += 2;
    }
}

// One word of a bracket; k moves past the words it takes as arguments.
void ApplyWord(Display& d, const std::vector<std::string>& words, size_t& k) {
    BoardScreen& s = d.screen;
    const std::string word = LowerCase(words[k]);
    const auto argument = [&](size_t n) { return k + n < words.size() ? LowerCase(words[k + n]) : std::string(); };
    std::string text;
    if (const int colour = MeccaColour(word); colour >= 0) return SetColour(d, colour, words, k);
    if (const int byte = MeccaByte(word); byte >= 0) return PutByte(d, byte);
    if (CallerData(d, word, text)) return Print(d, text);
    if (word == "fg" && MeccaColour(argument(1)) >= 0) s.fg = MeccaColour(argument(1));
    else if ((word == "bg" || word == "on") && MeccaColour(argument(1)) >= 0) s.bg = MeccaColour(argument(1)) & 7;
    else if (word == "bright") s.fg |= 8;
    else if (word == "dim") s.fg &= 7;
    else if (word == "blink") s.blink = true;
    else if (word == "steady") s.blink = false;
    else if (word == "cls") BoardClear(s);
    else if (word == "cleol") BoardClearToEndOfLine(s);
    else if (word == "tab") BoardTab(s);
    else if (word == "enter") PressEnter(d);
    else if (word == "pause") Pause(d);
    else if (word == "display") {
        d.result.chainedFile = TakePlainArgument(d.scanner);
        d.stopped = true;
    } else if (word == "link" || word == "ifexist") {
        TakePlainArgument(d.scanner);
    }
    // Everything else shows nothing: privilege tests, menu and file
    // commands, labels, jumps, and the words the compiler does not know.
    k += size_t(std::min<int>(ArgumentCount(word), int(words.size() - k - 1)));
}

}  // namespace

PreviewResult ShowMecca(Console& console, const std::string& source, bool interactive, const PreviewCaller& caller) {
    Display d{BoardScreen{console}, MeccaScanner{source}, interactive, caller, false, false, {}};
    for (MeccaPiece piece = NextPiece(d.scanner); piece.kind != PieceKind::End && !d.stopped;
         piece = NextPiece(d.scanner)) {
        if (piece.kind == PieceKind::Byte) {
            PutByte(d, piece.byte);
        } else if (piece.kind == PieceKind::LineEnd) {
            if (!d.skipLineEnd) BoardNewLine(d.screen);
            d.skipLineEnd = false;
        } else if (piece.kind == PieceKind::Unclosed) {
            d.result.problems.push_back({piece.line, "'[' without a closing ']'"});
        } else {
            for (size_t k = 0; k < piece.words.size() && !d.stopped; ++k) ApplyWord(d, piece.words, k);
        }
    }
    BoardSync(d.screen);
    return d.result;
}
