// The caller the preview shows the board to: who they are, what they may,
// the clock of their call, and the values the board shows of them.
#pragma once
#include <ctime>
#include <string>

#include "mecca/DisplayCodes.h"

enum class HelpLevel { Novice, Regular, Expert };

struct Caller {
    std::string name = "Robert Sample";
    std::string city = "Springfield, IL";
    std::string systemName = "The Tallowmire Board";
    std::string sysopName = "Sam Sysop";
    char privilege = 'N';  // the class letter: Normal
    HelpLevel help = HelpLevel::Regular;
    time_t now = 0;        // the moment of the display; 0 until set
    std::string answer;    // the last [readln] answer
    std::string keys;      // the keys set, of 1-8 and A-X, in upper case
};

// The sample caller's last call, as --now takes a moment.
inline constexpr const char* kLastCall = "2025-12-20 18:02:11";

// Whether c is one of the keys a caller can have (1-8, A-X, either case).
bool IsCallerKey(char c);

// The class of a --priv name (twit ... hidden), as its letter; 0 for none.
char PrivilegeLetter(const std::string& name);
// The level of a class letter (T 0 ... S 100); any other letter is 65535.
long PrivilegeLevel(char letter);
// Whether letter (either case) is the key of a class.
bool IsClassLetter(char letter);
// The class step places above (1) or below (-1) the class of letter, held at
// the lowest and the highest; letter itself when it names no class.
char NeighbourClass(char letter, int step);
// The class's name as the board shows it ("Normal", "AsstSysop").
std::string PrivilegeName(char letter);
// Every class letter, from the lowest class to the highest.
std::string ClassLetters();

// Whether the caller passes the privilege test 10 c with that letter: a
// class, or (1-8) one of the caller's keys for the equal and not-equal
// tests. 10 F (the rest of the file) and any other byte test "at least".
bool PassesLevelTest(const Caller& caller, Op op, int letter);

// Whether an access-control string (as [acs] wrote it) lets the caller in.
bool AccessAllowed(const Caller& caller, const std::string& acs);

// What a data code (06 c) or a board code (17 c, 17 c x) shows of the caller
// and the board; false when the operation shows nothing of them.
bool CallerText(const Caller& caller, Op op, std::string& text);

// "YYYY-MM-DD HH:MM:SS" as local time; false when it is not that.
bool ParseMoment(const std::string& text, time_t& moment);
