// The board's display code from the inside: the record of one preview and
// the procedures its parts share (the output stage, the waits, the tests).
#pragma once
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "board/BoardScreen.h"
#include "board/Player.h"
#include "mecca/DisplayCodes.h"

namespace board {

constexpr int kLinkLimit = 8;      // displays open at once, the first included
constexpr int kHandOverLimit = 16; // files one display hands over to
constexpr char kEnter = '\r';
// The message attributes the sample caller's area allows: private and read
// (a local area of private and public messages, no attaches, not netmail).
constexpr const char* kMessageAttributes = "PR";

// How a file (or a display) ends.
enum class End { Going, Done, Quit, Display, ExitAll, Stop };

// What belongs to one display: a [link]ed file starts with its linker's
// values, and what it changes ends with it.
struct DisplayState {
    bool moreOn = true;
    bool nonStop = false;
    bool answersRequired = false;
    std::string onExit;
    bool handledSinceOnExit = false;  // any byte since the display began or the last [onexit]
};

// A unit played that the trace has not printed yet: text waits for more.
struct TraceUnit {
    const DisplayFile* file = nullptr;
    size_t start = 0, end = 0;
    bool text = false;
    std::string after;  // where the cursor and the More count are after it
    std::string meaning;  // in place of the code's own, where the board did otherwise
};

struct FileRun {
    explicit FileRun(const DisplayFile* file) : file(file) {}
    const DisplayFile* file;
    size_t pos = 0;
    size_t readTo = 0;  // the end of the last byte read (a jump moves pos, not this)
    bool skipNextLf = false;
    std::string next;  // the file [display] names
};

// The board's output stage: what it knows of the caller's screen. Only the
// output stage (Output.cpp) changes it; the waits and the codes read it.
struct OutputStage {
    // Counters held at the screen, and the display line and column that
    // More counts with.
    int rowCounter = 1, columnCounter = 1, displayLine = 1, displayColumn = 1;
    int remembered = 7;  // the attribute SGR is built from
    bool rememberedUnknown = false;
    enum class Escape { None, Started, Sequence } escape = Escape::None;
    std::string sequence;  // the parameters of a sequence it passes on
    size_t sent = 0;
    std::string pendingCode;  // an AVATAR code or run the output stage is still reading
    int nesting = 0;          // AVATAR codes played from the copies of one another's repeats
    bool silenced = false;    // a TTY caller after 16 0C or 16 0D: nothing more is sent
    std::string pipe;         // a pipe code begun: "|", "|" and a digit, or "|" and a letter
    std::string recent;       // the last glyphs sent, to tell of pipe codes played without them
};

// The board and its caller for one preview.
struct Board {
    Board(Console& console, const BoardOptions& options)
        : screen(console), options(options), caller(options.caller), length(options.length), width(options.width) {}
    BoardScreen screen;
    const BoardOptions& options;
    Caller caller;
    int length, width;  // the screen the board counts with: the caller's, or a [textsize]'s
    size_t keyAt = 0;
    bool readingAnswer = false;  // a [menu] or [readln] wait, where q is an answer
    std::string lastMenuAnswer;
    int openDisplays = 0;
    size_t read = 0;
    bool stopped = false;
    int avatarDepth = 0;  // AVATAR codes read inside 16 0A/0B codes
    PlayResult result;
    std::set<std::string> noted;
    OutputStage out;
    std::string fileName;     // the file being played, for notes
    const DisplayFile* playing = nullptr;  // ... and the code being played in it, for the
    size_t codeAt = 0;                     // source line notes name
    TraceUnit traced;
    std::string tracedMeaning;  // what the unit being played did, where not what its code says
    const DisplayFile* tracedFile = nullptr;  // the file of the last line printed
    std::map<std::string, time_t> fileTests;  // folder NUL name -> changed, or -1 for missing
};

// Reading the file being played.
int Next(Board& b, FileRun& r);
int Peek(const FileRun& r);
// Drops everything up to and including the next CR LF (no line end shown);
// without one, the rest of the file.
void SkipLine(Board& b, FileRun& r);
void SkipFile(FileRun& r);

// The trace (Player.cpp): the unit from start to the reading position has
// been played; text is printed in stretches.
void Trace(Board& b, const FileRun& r, size_t start, bool text);
void FlushTrace(Board& b);

// The output stage (Output.cpp).
// A note of what the preview cannot show, after the source line of the
// code being played where there is a source.
void Note(Board& b, const std::string& note);
void Stop(Board& b, const std::string& note);
void Send(Board& b, const std::string& bytes);
void Send(Board& b, char byte);
void SendGlyph(Board& b, uint8_t byte, bool codes = true);
// A board text or data value: a pipe code it leaves unfinished is shown as text.
void SendText(Board& b, const std::string& text);
// At the end of a display: a pipe code still unfinished is shown as text.
void FlushPipeCode(Board& b);
void SendLineEnd(Board& b);
void SendCarriageReturn(Board& b);
// A logged-on caller gets blanks to the next tab stop, 9 - (column mod 8) of them.
void SendTab(Board& b);
void ClearScreen(Board& b);
// A byte sent as the board sends any byte: escape sequences pass raw and
// uncounted, line ends, CRs, tabs, clear screen, BS and BEL act, anything
// else takes a column.
void SendByte(Board& b, uint8_t byte);
// The same, where AVATAR codes and runs are not read (an output-stage run's copies).
void SendPlain(Board& b, uint8_t byte);
// Bytes the output stage needs for the AVATAR code or run p begins (0 while
// that is not known yet).
size_t PendingLength(const std::string& p);
// A byte added to the AVATAR code or run the output stage is reading. A
// code that reads the next byte as another code's (16 09) sends nothing and
// leaves only the 16, so that however many there are, each costs the same.
void AddToPending(std::string& code, uint8_t byte);
// The AVATAR codes, their arguments read (a TTY caller gets no sequence:
// only the board's counters move).
void AvatarBlink(Board& b);
void AvatarMove(Board& b, int rows, int columns);
void AvatarEraseLine(Board& b);
void AvatarLocate(Board& b, int row, int column);
void AvatarEraseScreen(Board& b);
void AvatarRepeat(Board& b, std::string_view args);
void AvatarArea(Board& b, Op op, std::string_view args);
// An AVATAR code (16 c ...) the output stage found in bytes it was sent.
void PlayAvatarBytes(Board& b, const std::string& code);
// An AVATAR code whose byte after the 16, c, was read on its own (Player.cpp).
End PlayAvatarByte(Board& b, DisplayState& st, FileRun& r, int c);
// A new attribute as SGR from the one the board remembers (bit 7: blink).
void SetAttribute(Board& b, int n);
// With hot keys, before an echoed key: the remembered attribute again.
void ResendAttribute(Board& b);
// A typed character taken back: erased on the screen, one column back.
void SendRubout(Board& b);
// A wait or a More answered: More counts its lines afresh.
void RestartMoreCount(Board& b);

// The caller's keys and the waits (Waits.cpp).
// A key from the keyboard (interactive only): one with a character code.
bool RealKey(Board& b, char& key);
// The next key: from the keys given, else (interactive) from the keyboard.
// False when there is none.
bool NextKey(Board& b, char& key, bool take = true);
// A line the caller types on the keyboard (interactive only), echoed as it
// is typed; Backspace takes a character back. False when nobody types.
bool TypedLine(Board& b, std::string& line);
// The caller's answer at a wait that reads a line: a key given (echoed here),
// or the first character of a typed line; Enter for an empty one.
bool Answer(Board& b, char& key);
// The More prompt; Quit when the caller answers n.
End More(Board& b, DisplayState& st);
End MoreCheck(Board& b, DisplayState& st);
void PressEnter(Board& b, DisplayState& st, FileRun& r);
End Menu(Board& b, DisplayState& st, const std::string& accepted);
End ReadAnswer(Board& b, DisplayState& st);

// The tests the board makes of the caller (Conditions.cpp).
bool KeyOn(const Board& b, char key);
// The privilege test 10 c; fails into the rest of the line, or the file.
void Privilege(Board& b, const DisplayCode& code, FileRun& r, int letter, const std::string& word);
// Whether a board test (17 c) skips the rest of the line for this caller.
bool BoardTestSkips(Board& b, const FileRun& r, Op op, const std::string& arg, const std::string& bytes);

}  // namespace board
