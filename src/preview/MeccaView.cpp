#include "preview/MeccaView.h"

#include <cctype>

#include "console/Text.h"

namespace {

struct ColourName {
    const char* name;
    int colour;
};

// The names the MECCA compiler knows, with its meanings: "gray" is light grey
// (7) and "lightgray" dark grey (8), like "darkgray".
const ColourName kColourNames[] = {
    {"black", 0},        {"blue", 1},          {"green", 2},        {"cyan", 3},
    {"red", 4},          {"magenta", 5},       {"brown", 6},        {"gray", 7},
    {"grey", 7},         {"darkgray", 8},      {"darkgrey", 8},     {"lightgray", 8},
    {"lightgrey", 8},    {"lightblue", 9},     {"lightgreen", 10},  {"lightcyan", 11},
    {"lightred", 12},    {"lightmagenta", 13}, {"yellow", 14},      {"white", 15},
};

constexpr int kMarkerColour = 13;
constexpr int kPauseMilliseconds = 500;

std::string Lower(const std::string& text) {
    std::string lower = text;
    for (char& ch : lower) ch = char(std::tolower((unsigned char)ch));
    return lower;
}

bool AllDigits(const std::string& token) {
    for (char ch : token)
        if (!std::isdigit((unsigned char)ch)) return false;
    return !token.empty() && token.size() <= 3;
}

void PressEnter(Console& console, bool interactive) {
    const int row = CursorRow(console), column = CursorColumn(console);
    const int fg = console.fg, bg = console.bg;
    SetColours(console, 15, 0);
    PrintText(console, kPressEnterPrompt);
    SetColours(console, fg, bg);
    if (!interactive) return;
    while (WaitKey(console) != "\r") {
    }
    MoveCursor(console, row, std::min(column, kColumns));
    PrintText(console, Spaces(kPressEnterPrompt.size()));
    MoveCursor(console, row, std::min(column, kColumns));
}

void ShowMarker(Console& console, const std::string& token) {
    const int fg = console.fg, bg = console.bg;
    SetColours(console, kMarkerColour, 0);
    PrintText(console, "<" + token + ">");
    SetColours(console, fg, bg);
}

void ApplyTokens(Console& console, const std::vector<std::string>& tokens, bool interactive) {
    for (size_t k = 0; k < tokens.size(); ++k) {
        const std::string token = Lower(tokens[k]);
        if (token == "comment") return;  // the rest of the bracket is a comment
        if (AllDigits(token) && std::stoi(token) <= 255) {
            PrintText(console, std::string(1, char(std::stoi(token))));
        } else if (const int colour = MeccaColour(token); colour >= 0) {
            int background = console.bg;
            if (k + 2 < tokens.size() && Lower(tokens[k + 1]) == "on" && MeccaColour(Lower(tokens[k + 2])) >= 0) {
                background = MeccaColour(Lower(tokens[k + 2])) & 7;
                k += 2;
            }
            SetColours(console, colour, background);
        } else if (token == "blink") {
            SetColours(console, (console.fg & 15) + 16, console.bg);
        } else if (token == "cls") {
            ClearScreen(console);
        } else if (token == "enter") {
            PressEnter(console, interactive);
        } else if (token == "pause") {
            if (interactive) WaitKeyFor(console, kPauseMilliseconds);
        } else {
            ShowMarker(console, tokens[k]);
        }
    }
}

}  // namespace

int MeccaColour(const std::string& name) {
    for (const ColourName& c : kColourNames)
        if (name == c.name) return c.colour;
    return -1;
}

std::vector<MeccaProblem> ShowMecca(Console& console, const std::string& source, bool interactive) {
    int line = 1;
    for (size_t i = 0; i < source.size();) {
        const char ch = source[i];
        if (ch == '\r') {
            ++i;
        } else if (ch == '\n') {
            NewLine(console);
            ++line;
            ++i;
        } else if (ch == '[' && i + 1 < source.size() && source[i + 1] == '[') {
            PrintText(console, "[");
            i += 2;
        } else if (ch == '[') {
            const size_t close = source.find_first_of("]\n", i + 1);
            if (close == std::string::npos || source[close] == '\n')
                return {{line, "'[' without a closing ']'"}};
            ApplyTokens(console, SplitFields(source.substr(i + 1, close - i - 1), " \t"), interactive);
            i = close + 1;
        } else {
            PrintText(console, std::string(1, ch));
            ++i;
        }
    }
    return {};
}
