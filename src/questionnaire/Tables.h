// The colour and border tables the menus offer.
#pragma once
#include <array>
#include <string>

struct ColourEntry {
    int number;
    std::string menuLine;
    std::string token;  // MECCA colour token
};
extern const std::array<ColourEntry, 15> ColourTokenTable;

struct BorderStrings {
    std::string top, side, bottom, titleBoxTop;
};
// Border strings of style 1 to 4, for a titled or an untitled bulletin.
BorderStrings BorderStyle(int style, bool titled);
// The style's sample line on the border menu.
std::string BorderSample(int style);
