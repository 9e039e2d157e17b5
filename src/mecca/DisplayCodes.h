// The codes of a compiled display file (.bbs): each code's bytes, the
// arguments the board reads after them, and its name. The compiler writes
// them, the listing names them, the player plays them.
#pragma once
#include <cstdint>
#include <string_view>

enum class CodeArgs : uint8_t {
    None,          // nothing follows
    Byte,          // one byte
    TwoBytes,      // two bytes
    ThreeBytes,    // three bytes
    FourBytes,     // four bytes
    Word,          // plain text up to a byte of 20 or less, which the board eats
    WordInLine,    // a Word that a line feed in a packed run ends too
    ByteThenWord,  // one byte, then a Word (the listing and decompiler take the word as text)
    Line,          // plain text up to and including the next line feed
    Colour,        // an attribute, or 10 and an attribute with bit 7 cleared
    Run,           // a byte and how many times
    RepeatPattern, // a length, that many bytes, how many times
    TwoThenLine,   // two bytes, then a line
    NextCode,      // nothing of its own: the next byte is another AVATAR code's
    FiveCodes,     // nothing of its own: each of the next five bytes is another AVATAR code's
};

// Every operation of the board's display code, in the order of the code
// table: the player chooses by operation, in one switch with a case for
// each (a new operation without one does not build).
enum class Op : uint8_t {
    Enter, Ckoff, Ckon, More, Moreon, Bell, Bs, Tab, Lf, Moreoff, Cls, Cr, LineEnd, Run, CtrlZ, Data, Quote, User,
    City, Date, Usercall, First, Pause, Minutes, Length, Hangup, Remain, Timeoff, Syscall, Netdl, Time, Ansreq,
    Ansopt, Ul, Dl, Ratio, Flow, Color, Nocolor, Endcolor, Rip, Norip, Endrip, Onexit, Quit, Display, Top, Goto,
    Menu, Choice, Readln, Store, Open, Sopen, Post, Subdir, Dos, Language, FileTest, LevelAtLeast, LevelAtMost,
    LevelOrKeyEqual, LevelOrKeyNotEqual, LevelAtLeastElseFile, Acs, Acsfile, Avatar, Colour, Blink, Up, Down, Left,
    Right, Cleol, Locate, Cleos, Repeatseq, ClearArea, FillArea, InsertMode, ScrollUp, ScrollDown, DeleteChar, Board, FileArea, MessageArea, MessageAreaKind,
    MessageReading, MessageCount, Net, HelpLevel, LocalOrRemote, ExternalProgram, Chat, Node, Keys, AreaList,
    Privilege, Expiry, Lastcall, BaudBelow, SysName, SysopName, Response, FileCarea, FileCname, FileDarea,
    FileSarea, Sysopbell, Lastuser, MsgCarea, MsgCname, MsgDarea, MsgSarea, MsgCmsg, MsgHmsg, MsgNummsg,
    FullScreenEditor, Iffsr, MsgAttr, MsgNonew, MsgNoread, MsgNomsgs, MsgNext, MsgPrior, MsgLocal, MsgEcho,
    MsgMatrix, MsgConf, MsgFileattach, Netcredit, Netdebit, Netbalance, Phone, Realname, Col80, Tagged, Iftask,
    Iflang, ChatAvail, ChatNotavail, Ibmchars, Ifentered, Filenew, NoKeypress, Hotkeys, Novice, Regular, Expert,
    Hotflash, Ifexist, Islocal, Isremote, NodeNum, NodeOnline, NodeAvail, NodeDisplay, Ifkey, Ifnotkey, Keyon,
    Keyoff, Maxed, Permanent, Notontoday, Incity, Nostacked, Iftime, Xpirein, Riphasfile, PrivAbbrev, PrivDesc,
    PrivKey, PrivLevel, PrivUp, PrivDown, ExpiryDate, ExpiryTime, Exit, Link, Log, Write, Mex, Apb, KeyPoke,
    Ripsend, Ripdisplay, XternChain, XternDos, XternErlvl, XternRun, MenuCmd, Delete, Download, Menupath, Rippath,
    Tune, TagWrite, TagRead, Setpriv, KeyToggle, Textsize, MsgCheckmail, Newfiles, LeaveComment, AlistFile,
    AlistMsg, WhoIsOn, ClearStacked,
};

// How many operations there are: the rows of the code table (one each, in
// the order of Op).
size_t OperationCount();

// The longest pattern the board repeats (16 19 len ... count): with a longer
// len the byte after these 24 is the count, and the rest of the len bytes
// and the count written after them go to the caller raw.
constexpr size_t kRepeatPatternLimit = 24;

struct DisplayCode {
    Op op;
    std::string_view bytes;  // the code itself: one to four bytes
    CodeArgs args;
    std::string_view name;  // the listing's text, and nothing else
    std::string_view word;  // the source word that writes exactly these bytes alone, or ""
    std::string_view meaning;  // what the board does with it, in one line (for hover texts and help)
    // A Line or TwoThenLine code: the most bytes of its line the board reads
    // (0: the board's usual 1036).
    uint16_t lineLimit = 0;
};

// The most bytes of a line a code reads: its row's limit, else the board's usual.
size_t LineLimitOf(const DisplayCode& code);

// How many argument bytes the output stage takes for a code of a fixed
// layout, given those it has (args): kLengthNotYetKnown while that depends
// on a byte still to come (a colour's first byte, a pattern's length).
// The codes that read a word or a line are never taken from a run's copies.
constexpr size_t kLengthNotYetKnown = size_t(-1);
size_t FixedArgumentLength(const DisplayCode& code, std::string_view args);

// The table's row of an operation.
const DisplayCode& DisplayCodeOf(Op op);

// In a Colour argument, the byte before an attribute written with bit 7
// cleared (16 01 10 a).
constexpr uint8_t kColourEscape = 0x10;

// The first bytes of the two codes the board's output stage reads itself,
// wherever they come from: an AVATAR code (16 c) and a run (19 x n).
inline uint8_t AvatarByte() { return uint8_t(DisplayCodeOf(Op::Avatar).bytes[0]); }
inline uint8_t RunByte() { return uint8_t(DisplayCodeOf(Op::Run).bytes[0]); }

// Whether a code starts with this byte (else it is plain text).
bool StartsDisplayCode(uint8_t byte);

// The code at the start of bytes (longest match), or nullptr where the
// first byte is plain text (or a code the board ignores).
const DisplayCode* FindDisplayCode(std::string_view bytes);

// How many bytes the code at bytes[0] takes with its arguments (the eaten
// stop byte of a word not included), at most bytes.size().
size_t DisplayCodeLength(const DisplayCode& code, std::string_view bytes);
