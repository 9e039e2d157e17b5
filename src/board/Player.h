// The board's display code: plays a compiled display file to a caller's
// ANSI terminal of 80x25 as the board does (its counters, More prompts,
// waits, tests and flow codes), following [link], [display] and on-exit
// files. The codes are read through the table the compiler writes them by.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "board/BoardScreen.h"
#include "board/Caller.h"
#include "board/DisplayFiles.h"
#include "console/Console.h"

// The attribute the board remembers after a clear screen: cyan on black.
constexpr int kAttributeAfterClear = 3;

// Where reading and sending stop a display that would go on for ever.
constexpr size_t kReadLimit = 500000;
constexpr size_t kSendLimit = 2000000;

struct BoardOptions {
    Caller caller;
    std::string keys;         // what the caller types at waits, in order; "|" is Enter
    std::string root;         // the board's folder for display names; "" to search
    bool interactive = false; // when the keys run out, real keys from the console
    bool keepSent = false;    // keep the bytes the board sends the caller
    size_t readLimit = kReadLimit, sendLimit = kSendLimit;  // a fuzzing harness lowers them
    // The caller's own screen length and width, as the board counts them (the
    // terminal stays 80x25).
    int length = 25, width = 80;
    bool ibmCharacters = true;  // false: bytes from 7F go out as the nearest ASCII
    bool hotKeys = false;       // More and [menu] take a key without Enter
    bool tty = false;           // a caller without ANSI or AVATAR graphics
    bool pipes = false;         // the current board's pipe and theme colour codes in text
    // Where to print each code as it plays (offset, bytes, meaning, source
    // line, and where the caller's cursor and the More count are after it).
    std::FILE* trace = nullptr;
    bool morePrompts = true;  // false: no More prompt at all (a reader of the whole picture)
    ScreenHistory* history = nullptr;  // where to keep what scrolls off the screen, when asked
};


struct PlayResult {
    std::vector<std::string> notes;  // one line each: what the preview could not show, and why it stopped
    bool waiting = false;            // it ended where the board waits for a key nobody typed
    std::string sent;                // what the board sent the caller, when asked to keep it
    std::vector<std::string> folders;  // where the files it showed were found (for a watch)
    // The sysop left an interactive preview at a wait (Ctrl-C, or q where the
    // wait is not for an answer the display reads): the play stopped there.
    bool left = false;
};

// Plays first on the console's cells as the caller's screen, from a clear
// screen in grey on black.
PlayResult PlayDisplay(Console& console, const DisplayFile& first, const BoardOptions& options);


