#include "mecca/DisplayCodes.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

using A = CodeArgs;

// Every code the board acts on. Bytes 00, 0E, 11-15, 18 and 1B-FF are plain.
constexpr DisplayCode kDisplayCodes[] = {
    {Op::Enter, "\x01", A::None, "enter", "enter", "shows Press ENTER to continue and waits for Enter; the line end after it is skipped"},
    {Op::Ckoff, "\x02", A::None, "ckoff", "ckoff", "turns the caller's Ctrl-C checking off; shows nothing"},
    {Op::Ckon, "\x03", A::None, "ckon", "ckon", "turns the caller's Ctrl-C checking on; shows nothing"},
    {Op::More, "\x04", A::None, "more", "more", "shows the More prompt now, even with More off or non-stop"},
    {Op::Moreon, "\x05", A::None, "moreon", "moreon", "turns the automatic More prompt on for this display"},
    {Op::Bell, "\x07", A::None, "bell", "bell", "sends a bell (BEL) to the caller; not counted"},
    {Op::Bs, "\x08", A::None, "bs", "bs", "sends a backspace; the column counters go back one"},
    {Op::Tab, "\x09", A::None, "tab", "tab", "sends blanks to the next tab stop (columns 9, 17, 25 ...)"},
    {Op::Lf, "\x0a", A::None, "lf", "lf", "a line end (CR LF sent), unless it is the one [enter] skips"},
    {Op::Moreoff, "\x0b", A::None, "moreoff", "moreoff", "turns the automatic More prompt off for this display"},
    {Op::Cls, "\x0c", A::None, "cls", "cls", "clears the caller's screen; the colour becomes cyan on black"},
    {Op::Cr, "\x0d", A::None, "cr", "cr", "a CR byte: the board ignores it and sends nothing"},
    {Op::LineEnd, "\x0d\x0a", A::None, "line end", "", "a line end: CR LF sent, the next row"},
    {Op::Run, "\x19", A::Run, "run", "repeat", "a byte repeated a number of times (the compiler's packing)"},
    {Op::CtrlZ, "\x1a", A::None, "ctrl-z", "", "Ctrl-Z: the board does nothing and the file goes on"},
    // Data: 06 c.
    {Op::Data, "\x06", A::Byte, "data", "", "a data code the board shows nothing for"},
    {Op::Quote, "\x06\x01", A::None, "quote", "quote", "the next quote from the board's quote file"},
    {Op::User, "\x06\x02", A::None, "user", "user", "the caller's name"},
    {Op::City, "\x06\x03", A::None, "city", "city", "the caller's city"},
    {Op::Date, "\x06\x04", A::None, "date", "date", "today's date, DD Mon YY"},
    {Op::Usercall, "\x06\x05", A::None, "usercall", "usercall", "the caller's number of calls, with its ordinal (7th)"},
    {Op::First, "\x06\x06", A::None, "first", "first", "the caller's first name"},
    {Op::Pause, "\x06\x07", A::None, "pause", "pause", "sends what waits and pauses half a second"},
    {Op::Minutes, "\x06\x0b", A::None, "minutes", "minutes", "the caller's minutes on line in the past 24 hours"},
    {Op::Length, "\x06\x0c", A::None, "length", "length", "the minutes of this call so far"},
    {Op::Hangup, "\x06\x0e", A::None, "hangup", "hangup", "hangs up on the caller: everything ends"},
    {Op::Remain, "\x06\x0f", A::None, "remain", "remain", "the caller's minutes left"},
    {Op::Timeoff, "\x06\x10", A::None, "timeoff", "timeoff", "the time the caller must be off, then a line end"},
    {Op::Syscall, "\x06\x11", A::None, "syscall", "syscall", "the board's number of calls, with its ordinal"},
    {Op::Netdl, "\x06\x12", A::None, "netdl", "netdl", "net kilobytes the caller downloaded today"},
    {Op::Time, "\x06\x14", A::None, "time", "time", "the time now, HH:MM:SS"},
    {Op::Ansreq, "\x06\x15", A::None, "ansreq", "ansreq", "answers at [menu] and [readln] are required from here"},
    {Op::Ansopt, "\x06\x16", A::None, "ansopt", "ansopt", "answers at [menu] and [readln] are optional from here"},
    {Op::Ul, "\x06\x17", A::None, "ul", "ul", "the caller's total uploads"},
    {Op::Dl, "\x06\x18", A::None, "dl", "dl", "the caller's total downloads"},
    {Op::Ratio, "\x06\x19", A::None, "ratio", "ratio", "the caller's download to upload ratio"},
    // Flow and questionnaire: 0F c.
    {Op::Flow, "\x0f", A::Byte, "flow", "", "a flow code the board does nothing with"},
    {Op::Color, "\x0f\x45", A::None, "color", "color", "starts a section for colour callers; text-only callers skip to [endcolor]"},
    {Op::Nocolor, "\x0f\x5e", A::None, "nocolor", "nocolor", "starts a section for text-only callers; colour callers skip to [endcolor]"},
    {Op::Endcolor, "\x0f\x65", A::None, "endcolor", "endcolor", "ends a [color] or [nocolor] section"},
    {Op::Rip, "\x0f\x47", A::None, "rip", "rip", "starts a section for RIP callers; others skip to [endrip]"},
    {Op::Norip, "\x0f\x48", A::None, "norip", "norip", "starts a section for callers without RIP (shown to them)"},
    {Op::Endrip, "\x0f\x49", A::None, "endrip", "endrip", "ends a [rip] or [norip] section"},
    {Op::Onexit, "\x0f\x46", A::Word, "onexit", "onexit", "names the file shown when this one ends"},
    {Op::Quit, "\x0f\x51", A::None, "quit", "quit", "ends this file (an on-exit file still follows; a linking file goes on)"},
    {Op::Display, "\x0f\x53", A::Word, "display", "display", "shows the named file in place of the rest of this one"},
    {Op::Top, "\x0f\x54", A::None, "top", "top", "goes on from the start of this file"},
    {Op::Goto, "\x0f\x56", A::Word, "goto", "goto", "goes on from a label's place in this file"},
    {Op::Menu, "\x0f\x52", A::Word, "menu", "menu", "waits for one of the keys listed, the caller's menu answer"},
    {Op::Choice, "\x0f\x55", A::Byte, "choice", "choice", "shows the rest of the line only when the last menu answer is this key"},
    {Op::Readln, "\x0f\x4e", A::Word, "readln", "readln", "reads a line the caller types, for [ifentered] and [response]"},
    {Op::Store, "\x0f\x4d", A::Word, "store", "store", "stores the caller's answers in the answer file; shows nothing"},
    {Op::Open, "\x0f\x4f", A::Word, "open", "open", "opens the answer file; shows nothing"},
    {Op::Sopen, "\x0f\x6f", A::Word, "sopen", "sopen", "opens the answer file shared; shows nothing"},
    {Op::Post, "\x0f\x50", A::None, "post", "post", "posts the answers; shows nothing"},
    {Op::Subdir, "\x0f\x44", A::Word, "subdir", "subdir", "sets the answer folder; shows nothing"},
    {Op::Dos, "\x0f\x43", A::Line, "dos", "dos", "runs an outside program"},
    {Op::Language, "\x0f\x4c", A::None, "language", "language", "lets the caller choose a language"},
    // Privilege tests: 10 c; any other c is a file test on that byte.
    {Op::FileTest, "\x10", A::Byte, "file test", "", "a privilege test on a byte: the rest of the file for a level at least that"},
    {Op::LevelAtLeast, "\x10\x4c", A::Byte, "level at least", "", "the rest of the line only for callers of at least that level (or key)"},
    {Op::LevelAtMost, "\x10\x42", A::Byte, "level at most", "", "the rest of the line only for callers of at most that level"},
    {Op::LevelOrKeyEqual, "\x10\x51", A::Byte, "level or key equal", "", "the rest of the line only for callers of that level, or with that key"},
    {Op::LevelOrKeyNotEqual, "\x10\x58", A::Byte, "level or key not equal", "", "the rest of the line only for callers not of that level, or without that key"},
    {Op::LevelAtLeastElseFile, "\x10\x46", A::Byte, "level at least, else the rest of the file", "", "the rest of the file only for callers of at least that level"},
    {Op::Acs, "\x10\x61", A::Word, "acs", "", "the rest of the line only for callers the access string lets in"},
    {Op::Acsfile, "\x10\x66", A::Word, "acsfile", "", "the rest of the file only for callers the access string lets in"},
    // AVATAR: 16 c.
    {Op::Avatar, "\x16", A::Byte, "avatar", "", "an AVATAR code the board swallows"},
    {Op::Colour, "\x16\x01", A::Colour, "colour", "", "sets the text colour (foreground, background, blink)"},
    {Op::Blink, "\x16\x02", A::None, "blink", "blink", "makes the text blink from here"},
    {Op::Up, "\x16\x03", A::None, "up", "up", "moves the cursor one row up"},
    {Op::Down, "\x16\x04", A::None, "down", "down", "moves the cursor one row down"},
    {Op::Left, "\x16\x05", A::None, "left", "left", "moves the cursor one column left"},
    {Op::Right, "\x16\x06", A::None, "right", "right", "moves the cursor one column right"},
    {Op::Cleol, "\x16\x07", A::None, "cleol", "cleol", "erases to the end of the line in the current colour"},
    {Op::Locate, "\x16\x08", A::TwoBytes, "locate", "locate", "puts the cursor at a row and column"},
    {Op::Cleos, "\x16\x0f", A::None, "cleos", "cleos", "erases to the end of the screen in the current colour"},
    {Op::Repeatseq, "\x16\x19", A::RepeatPattern, "repeatseq", "repeatseq", "repeats a pattern of up to 24 bytes a number of times"},
    {Op::ClearArea, "\x16\x0c", A::ThreeBytes, "clear area", "", "clears an area of rows and columns from the cursor"},
    {Op::FillArea, "\x16\x0d", A::FourBytes, "fill area", "", "fills an area of rows and columns from the cursor with a character"},
    // The board sends nothing for these; listed as the codes it swallows.
    {Op::InsertMode, "\x16\x09", A::NextCode, "avatar", "", "AVATAR's insert mode: nothing sent; the next byte is read as another AVATAR code"},
    {Op::ScrollUp, "\x16\x0a", A::FiveCodes, "avatar", "", "AVATAR's scroll up: nothing sent; each of the next five bytes is read as another AVATAR code"},
    {Op::ScrollDown, "\x16\x0b", A::FiveCodes, "avatar", "", "AVATAR's scroll down: nothing sent; each of the next five bytes is read as another AVATAR code"},
    {Op::DeleteChar, "\x16\x0e", A::NextCode, "avatar", "", "AVATAR's character delete: nothing sent; the next byte is read as another AVATAR code"},
    // Board codes: 17 c.
    {Op::Board, "\x17", A::Byte, "board", "", "a board code the board does nothing with"},
    // Families whose last letter says what: an unknown letter is read and does nothing.
    {Op::FileArea, "\x17\x06", A::Byte, "file area", "", "a file area's name or description"},
    {Op::MessageArea, "\x17\x0d", A::Byte, "message area", "", "a message area's name, description or numbers"},
    {Op::MessageAreaKind, "\x17\x0d\x61", A::Byte, "message area kind", "", "tests the kind of the message area"},
    {Op::MessageReading, "\x17\x0d\x69", A::Byte, "message reading", "", "tests the caller's reading direction"},
    {Op::MessageCount, "\x17\x0d\x6e", A::Byte, "message count", "", "tests the messages of the area"},
    {Op::Net, "\x17\x0e", A::Byte, "net", "", "the caller's net credit, debit or balance"},
    {Op::HelpLevel, "\x17\x48", A::Byte, "help level", "", "the rest of the line only for callers of that help level"},
    {Op::LocalOrRemote, "\x17\x49", A::Byte, "local or remote", "", "tests whether the caller is local or remote"},
    {Op::ExternalProgram, "\x17\x58", A::Byte, "external program", "", "runs an outside program"},
    {Op::Chat, "\x17\x63", A::Byte, "chat", "", "tests whether the caller can be paged for chat"},
    {Op::Node, "\x17\x6a", A::Byte, "node", "", "the node (task) number, or a test of another node"},
    {Op::Keys, "\x17\x6b", A::ByteThenWord, "keys", "", "tests or changes the caller's keys"},
    {Op::AreaList, "\x17\x6c", A::Byte, "area list", "", "shows a list of areas"},
    {Op::Privilege, "\x17\x70", A::Byte, "privilege", "", "the caller's privilege level: its name, description, key or number"},
    {Op::Expiry, "\x17\x79", A::Byte, "expiry", "", "the caller's subscription expiry"},
    {Op::Lastcall, "\x17\x01", A::None, "lastcall", "lastcall", "the date and time of the caller's last call"},
    {Op::BaudBelow, "\x17\x02", A::Byte, "baud below", "", "skips the rest of the line for a remote caller below a speed"},
    {Op::SysName, "\x17\x03", A::None, "sys_name", "sys_name", "the board's name"},
    {Op::SysopName, "\x17\x04", A::None, "sysop_name", "sysop_name", "the sysop's name"},
    {Op::Response, "\x17\x05", A::None, "response", "response", "the caller's last [readln] answer"},
    {Op::FileCarea, "\x17\x06\x41", A::None, "file_carea", "file_carea", "the current file area's number"},
    {Op::FileCname, "\x17\x06\x4e", A::None, "file_cname", "file_cname", "the current file area's name"},
    {Op::FileDarea, "\x17\x06\x44", A::None, "file_darea", "file_darea", "the current file area's name but its last part"},
    {Op::FileSarea, "\x17\x06\x64", A::None, "file_sarea", "file_sarea", "the last part of the current file area's name"},
    {Op::Sysopbell, "\x17\x07", A::None, "sysopbell", "sysopbell", "beeps at the board's own console; the caller sees nothing"},
    {Op::Lastuser, "\x17\x0b", A::None, "lastuser", "lastuser", "the name of the last caller"},
    {Op::MsgCarea, "\x17\x0d\x41", A::None, "msg_carea", "msg_carea", "the current message area's number"},
    {Op::MsgCname, "\x17\x0d\x4e", A::None, "msg_cname", "msg_cname", "the current message area's name"},
    {Op::MsgDarea, "\x17\x0d\x44", A::None, "msg_darea", "msg_darea", "the current message area's name but its last part"},
    {Op::MsgSarea, "\x17\x0d\x64", A::None, "msg_sarea", "msg_sarea", "the last part of the current message area's name"},
    {Op::MsgCmsg, "\x17\x0d\x4c", A::None, "msg_cmsg", "msg_cmsg", "the number of the current message"},
    {Op::MsgHmsg, "\x17\x0d\x48", A::None, "msg_hmsg", "msg_hmsg", "the highest message number of the area"},
    {Op::MsgNummsg, "\x17\x0d\x23", A::None, "msg_nummsg", "msg_nummsg", "the number of messages in the area"},
    {Op::FullScreenEditor, "\x17\x0d\x45", A::None, "full-screen editor", "", "skips the rest of the line for callers without the full-screen editor"},
    {Op::Iffsr, "\x17\x0d\x52", A::None, "iffsr (full-screen reader)", "iffsr", "skips the rest of the line for callers without the full-screen reader"},
    {Op::MsgAttr, "\x17\x0d\x42", A::Byte, "msg_attr", "", "skips the rest of the line where the area does not allow that message attribute"},
    {Op::MsgNonew, "\x17\x0d\x6e\x4e", A::None, "msg_nonew", "msg_nonew", "skips the rest of the line unless the area has no new messages"},
    {Op::MsgNoread, "\x17\x0d\x6e\x52", A::None, "msg_noread", "msg_noread", "skips the rest of the line unless the caller has read none"},
    {Op::MsgNomsgs, "\x17\x0d\x6e\x4d", A::None, "msg_nomsgs", "msg_nomsgs", "skips the rest of the line unless the area is empty"},
    {Op::MsgNext, "\x17\x0d\x69\x4e", A::None, "msg_next", "msg_next", "skips the rest of the line unless the caller reads forward"},
    {Op::MsgPrior, "\x17\x0d\x69\x50", A::None, "msg_prior", "msg_prior", "skips the rest of the line unless the caller reads backward"},
    {Op::MsgLocal, "\x17\x0d\x61\x4c", A::None, "msg_local", "msg_local", "skips the rest of the line unless the area is local"},
    {Op::MsgEcho, "\x17\x0d\x61\x45", A::None, "msg_echo", "msg_echo", "skips the rest of the line unless the area is an echo area"},
    {Op::MsgMatrix, "\x17\x0d\x61\x4d", A::None, "msg_matrix", "msg_matrix", "skips the rest of the line unless the area is netmail"},
    {Op::MsgConf, "\x17\x0d\x61\x43", A::None, "msg_conf", "msg_conf", "skips the rest of the line unless the area is a conference"},
    {Op::MsgFileattach, "\x17\x0d\x46", A::None, "msg_fileattach", "msg_fileattach", "skips the rest of the line unless the area takes file attaches"},
    {Op::Netcredit, "\x17\x0e\x43", A::None, "netcredit", "netcredit", "the caller's net credit"},
    {Op::Netdebit, "\x17\x0e\x44", A::None, "netdebit", "netdebit", "the caller's net debit"},
    {Op::Netbalance, "\x17\x0e\x42", A::None, "netbalance", "netbalance", "the caller's net balance"},
    {Op::Phone, "\x17\x10", A::None, "phone", "phone", "the caller's phone number"},
    {Op::Realname, "\x17\x12", A::None, "realname", "realname", "the caller's real name"},
    {Op::Col80, "\x17\x38", A::None, "col80", "col80", "skips the rest of the line for callers narrower than 79 columns"},
    {Op::Tagged, "\x17\x5e", A::None, "tagged", "tagged", "skips the rest of the line unless the caller has tagged files"},
    {Op::Iftask, "\x17\x62", A::Word, "iftask", "iftask", "the rest of the line only on that node (task) number"},
    {Op::Iflang, "\x17\x42", A::Word, "iflang", "iflang", "the rest of the line only for callers of that language number"},
    {Op::ChatAvail, "\x17\x63\x41", A::None, "chat_avail", "chat_avail", "the rest of the line only where the caller can be paged for chat"},
    {Op::ChatNotavail, "\x17\x63\x4e", A::None, "chat_notavail", "chat_notavail", "the rest of the line only where the caller cannot be paged for chat"},
    {Op::Ibmchars, "\x17\x64", A::None, "ibmchars", "ibmchars", "skips the rest of the line for callers without IBM characters"},
    {Op::Ifentered, "\x17\x65", A::Word, "ifentered", "ifentered", "the rest of the line only when the last [readln] answer is that word"},
    {Op::Filenew, "\x17\x66", A::Word, "filenew", "filenew", "the rest of the line only when the file is newer than the caller's last call"},
    {Op::NoKeypress, "\x17\x47", A::None, "no_keypress", "no_keypress", "skips the rest of the line when a key is waiting"},
    {Op::Hotkeys, "\x17\x68", A::None, "hotkeys", "hotkeys", "the rest of the line only for callers with hot keys"},
    {Op::Novice, "\x17\x48\x4e", A::None, "novice", "novice", "the rest of the line only for novice callers"},
    {Op::Regular, "\x17\x48\x52", A::None, "regular", "regular", "the rest of the line only for regular callers"},
    {Op::Expert, "\x17\x48\x45", A::None, "expert", "expert", "the rest of the line only for expert callers"},
    {Op::Hotflash, "\x17\x48\x48", A::None, "hotflash", "hotflash", "the rest of the line only for callers with hotflash"},
    {Op::Ifexist, "\x17\x69", A::Word, "ifexist", "ifexist", "the rest of the line only when the file exists"},
    {Op::Islocal, "\x17\x49\x4c", A::None, "islocal", "islocal", "the rest of the line only for local callers"},
    {Op::Isremote, "\x17\x49\x52", A::None, "isremote", "isremote", "the rest of the line only for remote callers"},
    {Op::NodeNum, "\x17\x6a\x4e", A::None, "node_num", "node_num", "the node (task) number"},
    {Op::NodeOnline, "\x17\x6a\x4f", A::Word, "node_online", "node_online", "the rest of the line only when that node is on line"},
    {Op::NodeAvail, "\x17\x6a\x41", A::Word, "node_avail", "node_avail", "the rest of the line only when that node is available"},
    {Op::NodeDisplay, "\x17\x6a\x44", A::Line, "node_display", "node_display", "asks another node to show a file; nothing shown here", 84},
    {Op::Ifkey, "\x17\x6b\x49", A::Word, "ifkey", "ifkey", "the rest of the line only for callers with every key listed"},
    {Op::Ifnotkey, "\x17\x6b\x4e", A::Word, "ifnotkey", "ifnotkey", "the rest of the line only for callers with none of the keys listed"},
    {Op::Keyon, "\x17\x6b\x4f", A::Word, "keyon", "keyon", "sets the caller's keys listed"},
    {Op::Keyoff, "\x17\x6b\x46", A::Word, "keyoff", "keyoff", "clears the caller's keys listed"},
    {Op::Maxed, "\x17\x6d", A::None, "maxed", "maxed", "the rest of the line only for callers who have used up their time"},
    {Op::Permanent, "\x17\x71", A::None, "permanent", "permanent", "the rest of the line only for permanent callers"},
    {Op::Notontoday, "\x17\x51", A::None, "notontoday", "notontoday", "the rest of the line only for callers not on yet today"},
    {Op::Incity, "\x17\x52", A::Word, "incity", "incity", "the rest of the line only when the caller's city holds the word"},
    {Op::Nostacked, "\x17\x53", A::None, "nostacked", "nostacked", "the rest of the line only when no input is stacked"},
    {Op::Iftime, "\x17\x74", A::ThreeBytes, "iftime", "", "the rest of the line only when the time now compares so with the time given"},
    {Op::Xpirein, "\x17\x78", A::WordInLine, "xpirein", "xpirein", "the rest of the line only when the subscription runs out within that many days"},
    {Op::Riphasfile, "\x17\x59", A::Word, "riphasfile", "riphasfile", "the rest of the line only when the RIP caller has the file"},
    {Op::PrivAbbrev, "\x17\x70\x61", A::None, "priv_abbrev", "priv_abbrev", "the caller's privilege level's name"},
    {Op::PrivDesc, "\x17\x70\x64", A::None, "priv_desc", "priv_desc", "the caller's privilege level's description"},
    {Op::PrivKey, "\x17\x70\x6b", A::None, "priv_key", "priv_key", "the caller's privilege level's key letter"},
    {Op::PrivLevel, "\x17\x70\x6c", A::None, "priv_level", "priv_level", "the caller's privilege level's number"},
    {Op::PrivUp, "\x17\x70\x55", A::None, "priv_up", "priv_up", "raises the caller one privilege level"},
    {Op::PrivDown, "\x17\x70\x44", A::None, "priv_down", "priv_down", "lowers the caller one privilege level"},
    {Op::ExpiryDate, "\x17\x79\x44", A::None, "expiry_date", "expiry_date", "the caller's subscription expiry date (None without)"},
    {Op::ExpiryTime, "\x17\x79\x54", A::None, "expiry_time", "expiry_time", "the caller's subscription minutes (None without)"},
    {Op::Exit, "\x17\x45", A::None, "exit", "exit", "ends this file and every file that linked to it"},
    {Op::Link, "\x17\x4c", A::Word, "link", "link", "shows the named file here, then goes on"},
    {Op::Log, "\x17\x41", A::Line, "log", "log", "writes the line to the board's log; shows nothing", 119},
    {Op::Write, "\x17\x57", A::Line, "write", "write", "writes the line to a file; shows nothing", 119},
    {Op::Mex, "\x17\x6e", A::Line, "mex", "mex", "runs a MEX program", 1046},
    {Op::Apb, "\x17\x61", A::Line, "apb", "apb", "sends the line to every node", 1045},
    {Op::KeyPoke, "\x17\x50", A::Line, "key_poke", "key_poke", "stacks the line as keys the caller typed", 84},
    {Op::Ripsend, "\x17\x56", A::Line, "ripsend", "ripsend", "sends a RIP file to a RIP caller"},
    {Op::Ripdisplay, "\x17\x76", A::Line, "ripdisplay", "ripdisplay", "shows a RIP file to a RIP caller"},
    {Op::XternChain, "\x17\x58\x43", A::Line, "xtern_chain", "xtern_chain", "runs an outside program and ends the call"},
    {Op::XternDos, "\x17\x58\x44", A::Line, "xtern_dos", "xtern_dos", "runs an outside program"},
    {Op::XternErlvl, "\x17\x58\x45", A::Line, "xtern_erlvl", "xtern_erlvl", "ends the board with an errorlevel for an outside program"},
    {Op::XternRun, "\x17\x58\x52", A::Line, "xtern_run", "xtern_run", "runs an outside program"},
    {Op::MenuCmd, "\x17\x72", A::TwoThenLine, "menu_cmd", "", "runs a menu command", 119},
    {Op::Delete, "\x17\x44", A::Word, "delete", "delete", "deletes the named file"},
    {Op::Download, "\x17\x4a", A::Word, "download", "download", "sends the named file to the caller"},
    {Op::Menupath, "\x17\x4d", A::Word, "menupath", "menupath", "sets the folder menus are read from"},
    {Op::Rippath, "\x17\x55", A::Word, "rippath", "rippath", "sets the folder RIP files are read from"},
    {Op::Tune, "\x17\x75", A::Word, "tune", "tune", "plays a tune"},
    {Op::TagWrite, "\x17\x5a", A::Word, "tag_write", "tag_write", "writes the caller's tagged files to a file"},
    {Op::TagRead, "\x17\x7a", A::Word, "tag_read", "tag_read", "reads the caller's tagged files from a file"},
    {Op::Setpriv, "\x17\x73", A::Byte, "setpriv", "", "sets the caller's privilege level (a letter of no level keeps it)"},
    {Op::KeyToggle, "\x17\x54", A::Byte, "key toggle", "", "toggles one of the caller's keys"},
    {Op::Textsize, "\x17\x67", A::TwoBytes, "textsize", "", "sets the screen width and length the board counts with"},
    {Op::MsgCheckmail, "\x17\x43", A::None, "msg_checkmail", "msg_checkmail", "checks the caller's mail"},
    {Op::Newfiles, "\x17\x46", A::None, "newfiles", "newfiles", "lists the new files"},
    {Op::LeaveComment, "\x17\x4b", A::None, "leave_comment", "leave_comment", "lets the caller leave a comment to the sysop"},
    {Op::AlistFile, "\x17\x6c\x46", A::None, "alist_file", "alist_file", "lists the file areas"},
    {Op::AlistMsg, "\x17\x6c\x4d", A::None, "alist_msg", "alist_msg", "lists the message areas"},
    {Op::WhoIsOn, "\x17\x77", A::None, "who_is_on", "who_is_on", "lists the callers on line"},
    {Op::ClearStacked, "\x17\x4f", A::None, "clear_stacked", "clear_stacked", "clears the keys stacked for the caller"},
};

// The table is in the order of the operations: an operation is its row.
constexpr bool InOrder() {
    for (size_t i = 0; i < std::size(kDisplayCodes); ++i)
        if (size_t(kDisplayCodes[i].op) != i) return false;
    return true;
}
static_assert(InOrder(), "the display codes must be in the order of Op");
static_assert(std::size(kDisplayCodes) < 0xFF, "kNoCode (FF) stands for no operation");

// The bytes a code starts with; every other byte is plain text.
constexpr std::array<bool, 256> kStartsCode = [] {
    std::array<bool, 256> starts{};
    for (const DisplayCode& code : kDisplayCodes) starts[uint8_t(code.bytes[0])] = true;
    return starts;
}();

}  // namespace

const DisplayCode& DisplayCodeOf(Op op) { return kDisplayCodes[size_t(op)]; }

size_t OperationCount() { return std::size(kDisplayCodes); }

bool StartsDisplayCode(uint8_t byte) { return kStartsCode[byte]; }

const DisplayCode* FindDisplayCode(std::string_view bytes) {
    if (bytes.empty() || !kStartsCode[uint8_t(bytes[0])]) return nullptr;  // text: the common case, at once
    static const std::unordered_map<std::string_view, const DisplayCode*> index = [] {
        std::unordered_map<std::string_view, const DisplayCode*> map;
        for (const DisplayCode& code : kDisplayCodes) map.emplace(code.bytes, &code);
        return map;
    }();
    for (size_t length = std::min<size_t>(4, bytes.size()); length > 0; --length)
        if (const auto found = index.find(bytes.substr(0, length)); found != index.end()) return found->second;
    return nullptr;
}

size_t DisplayCodeLength(const DisplayCode& code, std::string_view bytes) {
    size_t n = code.bytes.size();
    auto word = [&](size_t from) {
        while (from < bytes.size() && (unsigned char)bytes[from] > 0x20) ++from;
        return from;
    };
    auto line = [&](size_t from) {
        while (from < bytes.size() && bytes[from] != '\n') ++from;
        return from < bytes.size() ? from + 1 : from;
    };
    switch (code.args) {
    case CodeArgs::None: break;
    case CodeArgs::Byte: case CodeArgs::ByteThenWord: n += 1; break;
    case CodeArgs::TwoBytes: case CodeArgs::Run: n += 2; break;
    case CodeArgs::ThreeBytes: n += 3; break;
    case CodeArgs::FourBytes: n += 4; break;
    case CodeArgs::Word: case CodeArgs::WordInLine: n = word(n); break;
    case CodeArgs::Line: n = line(n); break;
    case CodeArgs::TwoThenLine: n = line(n + 2); break;
    case CodeArgs::Colour: n += n < bytes.size() && uint8_t(bytes[n]) == kColourEscape ? 2 : 1; break;
    case CodeArgs::RepeatPattern: n += n < bytes.size() ? 2 + (unsigned char)bytes[n] : 1; break;
    case CodeArgs::NextCode: case CodeArgs::FiveCodes: break;  // the codes after it stand on their own
    }
    return std::min(n, bytes.size());
}

size_t LineLimitOf(const DisplayCode& code) { return code.lineLimit ? code.lineLimit : 1036; }

size_t FixedArgumentLength(const DisplayCode& code, std::string_view args) {
    switch (code.args) {
    case CodeArgs::None: case CodeArgs::NextCode: return 0;
    case CodeArgs::Byte: return 1;
    case CodeArgs::TwoBytes: case CodeArgs::Run: return 2;
    case CodeArgs::ThreeBytes: return 3;
    case CodeArgs::FourBytes: return 4;
    case CodeArgs::FiveCodes: return 5;
    case CodeArgs::Colour: return args.empty() ? kLengthNotYetKnown : uint8_t(args[0]) == kColourEscape ? 2 : 1;
    case CodeArgs::RepeatPattern: return args.empty() ? kLengthNotYetKnown : 2 + size_t(uint8_t(args[0]));
    case CodeArgs::Word: case CodeArgs::WordInLine: case CodeArgs::ByteThenWord: case CodeArgs::Line:
    case CodeArgs::TwoThenLine:
        return kLengthNotYetKnown;
    }
    return kLengthNotYetKnown;
}
