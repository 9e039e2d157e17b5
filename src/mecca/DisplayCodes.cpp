#include "mecca/DisplayCodes.h"

#include <algorithm>
#include <array>
#include <unordered_map>

namespace {

using A = CodeArgs;

// Every code the board acts on. Bytes 00, 0E, 11-15, 18 and 1B-FF are plain.
constexpr DisplayCode kDisplayCodes[] = {
    {Op::Enter, "\x01", A::None, "enter", "enter"},
    {Op::Ckoff, "\x02", A::None, "ckoff", "ckoff"},
    {Op::Ckon, "\x03", A::None, "ckon", "ckon"},
    {Op::More, "\x04", A::None, "more", "more"},
    {Op::Moreon, "\x05", A::None, "moreon", "moreon"},
    {Op::Bell, "\x07", A::None, "bell", "bell"},
    {Op::Bs, "\x08", A::None, "bs", "bs"},
    {Op::Tab, "\x09", A::None, "tab", "tab"},
    {Op::Lf, "\x0a", A::None, "lf", "lf"},
    {Op::Moreoff, "\x0b", A::None, "moreoff", "moreoff"},
    {Op::Cls, "\x0c", A::None, "cls", "cls"},
    {Op::Cr, "\x0d", A::None, "cr", "cr"},
    {Op::LineEnd, "\x0d\x0a", A::None, "line end", ""},
    {Op::Run, "\x19", A::Run, "run", "repeat"},
    {Op::CtrlZ, "\x1a", A::None, "ctrl-z", ""},
    // Data: 06 c.
    {Op::Data, "\x06", A::Byte, "data", ""},
    {Op::Quote, "\x06\x01", A::None, "quote", "quote"},
    {Op::User, "\x06\x02", A::None, "user", "user"},
    {Op::City, "\x06\x03", A::None, "city", "city"},
    {Op::Date, "\x06\x04", A::None, "date", "date"},
    {Op::Usercall, "\x06\x05", A::None, "usercall", "usercall"},
    {Op::First, "\x06\x06", A::None, "first", "first"},
    {Op::Pause, "\x06\x07", A::None, "pause", "pause"},
    {Op::Minutes, "\x06\x0b", A::None, "minutes", "minutes"},
    {Op::Length, "\x06\x0c", A::None, "length", "length"},
    {Op::Hangup, "\x06\x0e", A::None, "hangup", "hangup"},
    {Op::Remain, "\x06\x0f", A::None, "remain", "remain"},
    {Op::Timeoff, "\x06\x10", A::None, "timeoff", "timeoff"},
    {Op::Syscall, "\x06\x11", A::None, "syscall", "syscall"},
    {Op::Netdl, "\x06\x12", A::None, "netdl", "netdl"},
    {Op::Time, "\x06\x14", A::None, "time", "time"},
    {Op::Ansreq, "\x06\x15", A::None, "ansreq", "ansreq"},
    {Op::Ansopt, "\x06\x16", A::None, "ansopt", "ansopt"},
    {Op::Ul, "\x06\x17", A::None, "ul", "ul"},
    {Op::Dl, "\x06\x18", A::None, "dl", "dl"},
    {Op::Ratio, "\x06\x19", A::None, "ratio", "ratio"},
    // Flow and questionnaire: 0F c.
    {Op::Flow, "\x0f", A::Byte, "flow", ""},
    {Op::Color, "\x0f\x45", A::None, "color", "color"},
    {Op::Nocolor, "\x0f\x5e", A::None, "nocolor", "nocolor"},
    {Op::Endcolor, "\x0f\x65", A::None, "endcolor", "endcolor"},
    {Op::Rip, "\x0f\x47", A::None, "rip", "rip"},
    {Op::Norip, "\x0f\x48", A::None, "norip", "norip"},
    {Op::Endrip, "\x0f\x49", A::None, "endrip", "endrip"},
    {Op::Onexit, "\x0f\x46", A::Word, "onexit", "onexit"},
    {Op::Quit, "\x0f\x51", A::None, "quit", "quit"},
    {Op::Display, "\x0f\x53", A::Word, "display", "display"},
    {Op::Top, "\x0f\x54", A::None, "top", "top"},
    {Op::Goto, "\x0f\x56", A::Word, "goto", "goto"},
    {Op::Menu, "\x0f\x52", A::Word, "menu", "menu"},
    {Op::Choice, "\x0f\x55", A::Byte, "choice", "choice"},
    {Op::Readln, "\x0f\x4e", A::Word, "readln", "readln"},
    {Op::Store, "\x0f\x4d", A::Word, "store", "store"},
    {Op::Open, "\x0f\x4f", A::Word, "open", "open"},
    {Op::Sopen, "\x0f\x6f", A::Word, "sopen", "sopen"},
    {Op::Post, "\x0f\x50", A::None, "post", "post"},
    {Op::Subdir, "\x0f\x44", A::Word, "subdir", "subdir"},
    {Op::Dos, "\x0f\x43", A::Line, "dos", "dos"},
    {Op::Language, "\x0f\x4c", A::None, "language", "language"},
    // Privilege tests: 10 c; any other c is a file test on that byte.
    {Op::FileTest, "\x10", A::Byte, "file test", ""},
    {Op::LevelAtLeast, "\x10\x4c", A::Byte, "level at least", ""},
    {Op::LevelAtMost, "\x10\x42", A::Byte, "level at most", ""},
    {Op::LevelOrKeyEqual, "\x10\x51", A::Byte, "level or key equal", ""},
    {Op::LevelOrKeyNotEqual, "\x10\x58", A::Byte, "level or key not equal", ""},
    {Op::LevelAtLeastElseFile, "\x10\x46", A::Byte, "level at least, else the rest of the file", ""},
    {Op::Acs, "\x10\x61", A::Word, "acs", ""},
    {Op::Acsfile, "\x10\x66", A::Word, "acsfile", ""},
    // AVATAR: 16 c.
    {Op::Avatar, "\x16", A::Byte, "avatar", ""},
    {Op::Colour, "\x16\x01", A::Colour, "colour", ""},
    {Op::Blink, "\x16\x02", A::None, "blink", "blink"},
    {Op::Up, "\x16\x03", A::None, "up", "up"},
    {Op::Down, "\x16\x04", A::None, "down", "down"},
    {Op::Left, "\x16\x05", A::None, "left", "left"},
    {Op::Right, "\x16\x06", A::None, "right", "right"},
    {Op::Cleol, "\x16\x07", A::None, "cleol", "cleol"},
    {Op::Locate, "\x16\x08", A::TwoBytes, "locate", "locate"},
    {Op::Cleos, "\x16\x0f", A::None, "cleos", "cleos"},
    {Op::Repeatseq, "\x16\x19", A::RepeatPattern, "repeatseq", "repeatseq"},
    {Op::ClearArea, "\x16\x0c", A::ThreeBytes, "clear area", ""},
    {Op::FillArea, "\x16\x0d", A::FourBytes, "fill area", ""},
    // Board codes: 17 c.
    {Op::Board, "\x17", A::Byte, "board", ""},
    // Families whose last letter says what: an unknown letter is read and does nothing.
    {Op::FileArea, "\x17\x06", A::Byte, "file area", ""},
    {Op::MessageArea, "\x17\x0d", A::Byte, "message area", ""},
    {Op::MessageAreaKind, "\x17\x0d\x61", A::Byte, "message area kind", ""},
    {Op::MessageReading, "\x17\x0d\x69", A::Byte, "message reading", ""},
    {Op::MessageCount, "\x17\x0d\x6e", A::Byte, "message count", ""},
    {Op::Net, "\x17\x0e", A::Byte, "net", ""},
    {Op::HelpLevel, "\x17\x48", A::Byte, "help level", ""},
    {Op::LocalOrRemote, "\x17\x49", A::Byte, "local or remote", ""},
    {Op::ExternalProgram, "\x17\x58", A::Byte, "external program", ""},
    {Op::Chat, "\x17\x63", A::Byte, "chat", ""},
    {Op::Node, "\x17\x6a", A::Byte, "node", ""},
    {Op::Keys, "\x17\x6b", A::Byte, "keys", ""},
    {Op::AreaList, "\x17\x6c", A::Byte, "area list", ""},
    {Op::Privilege, "\x17\x70", A::Byte, "privilege", ""},
    {Op::Expiry, "\x17\x79", A::Byte, "expiry", ""},
    {Op::Lastcall, "\x17\x01", A::None, "lastcall", "lastcall"},
    {Op::BaudBelow, "\x17\x02", A::Byte, "baud below", ""},
    {Op::SysName, "\x17\x03", A::None, "sys_name", "sys_name"},
    {Op::SysopName, "\x17\x04", A::None, "sysop_name", "sysop_name"},
    {Op::Response, "\x17\x05", A::None, "response", "response"},
    {Op::FileCarea, "\x17\x06\x41", A::None, "file_carea", "file_carea"},
    {Op::FileCname, "\x17\x06\x4e", A::None, "file_cname", "file_cname"},
    {Op::FileDarea, "\x17\x06\x44", A::None, "file_darea", "file_darea"},
    {Op::FileSarea, "\x17\x06\x64", A::None, "file_sarea", "file_sarea"},
    {Op::Sysopbell, "\x17\x07", A::None, "sysopbell", "sysopbell"},
    {Op::Lastuser, "\x17\x0b", A::None, "lastuser", "lastuser"},
    {Op::MsgCarea, "\x17\x0d\x41", A::None, "msg_carea", "msg_carea"},
    {Op::MsgCname, "\x17\x0d\x4e", A::None, "msg_cname", "msg_cname"},
    {Op::MsgDarea, "\x17\x0d\x44", A::None, "msg_darea", "msg_darea"},
    {Op::MsgSarea, "\x17\x0d\x64", A::None, "msg_sarea", "msg_sarea"},
    {Op::MsgCmsg, "\x17\x0d\x4c", A::None, "msg_cmsg", "msg_cmsg"},
    {Op::MsgHmsg, "\x17\x0d\x48", A::None, "msg_hmsg", "msg_hmsg"},
    {Op::MsgNummsg, "\x17\x0d\x23", A::None, "msg_nummsg", "msg_nummsg"},
    {Op::FullScreenEditor, "\x17\x0d\x45", A::None, "full-screen editor", ""},
    {Op::Iffsr, "\x17\x0d\x52", A::None, "iffsr (full-screen reader)", "iffsr"},
    {Op::MsgAttr, "\x17\x0d\x42", A::Byte, "msg_attr", ""},
    {Op::MsgNonew, "\x17\x0d\x6e\x4e", A::None, "msg_nonew", "msg_nonew"},
    {Op::MsgNoread, "\x17\x0d\x6e\x52", A::None, "msg_noread", "msg_noread"},
    {Op::MsgNomsgs, "\x17\x0d\x6e\x4d", A::None, "msg_nomsgs", "msg_nomsgs"},
    {Op::MsgNext, "\x17\x0d\x69\x4e", A::None, "msg_next", "msg_next"},
    {Op::MsgPrior, "\x17\x0d\x69\x50", A::None, "msg_prior", "msg_prior"},
    {Op::MsgLocal, "\x17\x0d\x61\x4c", A::None, "msg_local", "msg_local"},
    {Op::MsgEcho, "\x17\x0d\x61\x45", A::None, "msg_echo", "msg_echo"},
    {Op::MsgMatrix, "\x17\x0d\x61\x4d", A::None, "msg_matrix", "msg_matrix"},
    {Op::MsgConf, "\x17\x0d\x61\x43", A::None, "msg_conf", "msg_conf"},
    {Op::MsgFileattach, "\x17\x0d\x46", A::None, "msg_fileattach", "msg_fileattach"},
    {Op::Netcredit, "\x17\x0e\x43", A::None, "netcredit", "netcredit"},
    {Op::Netdebit, "\x17\x0e\x44", A::None, "netdebit", "netdebit"},
    {Op::Netbalance, "\x17\x0e\x42", A::None, "netbalance", "netbalance"},
    {Op::Phone, "\x17\x10", A::None, "phone", "phone"},
    {Op::Realname, "\x17\x12", A::None, "realname", "realname"},
    {Op::Col80, "\x17\x38", A::None, "col80", "col80"},
    {Op::Tagged, "\x17\x5e", A::None, "tagged", "tagged"},
    {Op::Iftask, "\x17\x62", A::Word, "iftask", "iftask"},
    {Op::Iflang, "\x17\x42", A::Word, "iflang", "iflang"},
    {Op::ChatAvail, "\x17\x63\x41", A::None, "chat_avail", "chat_avail"},
    {Op::ChatNotavail, "\x17\x63\x4e", A::None, "chat_notavail", "chat_notavail"},
    {Op::Ibmchars, "\x17\x64", A::None, "ibmchars", "ibmchars"},
    {Op::Ifentered, "\x17\x65", A::Word, "ifentered", "ifentered"},
    {Op::Filenew, "\x17\x66", A::Word, "filenew", "filenew"},
    {Op::NoKeypress, "\x17\x47", A::None, "no_keypress", "no_keypress"},
    {Op::Hotkeys, "\x17\x68", A::None, "hotkeys", "hotkeys"},
    {Op::Novice, "\x17\x48\x4e", A::None, "novice", "novice"},
    {Op::Regular, "\x17\x48\x52", A::None, "regular", "regular"},
    {Op::Expert, "\x17\x48\x45", A::None, "expert", "expert"},
    {Op::Hotflash, "\x17\x48\x48", A::None, "hotflash", "hotflash"},
    {Op::Ifexist, "\x17\x69", A::Word, "ifexist", "ifexist"},
    {Op::Islocal, "\x17\x49\x4c", A::None, "islocal", "islocal"},
    {Op::Isremote, "\x17\x49\x52", A::None, "isremote", "isremote"},
    {Op::NodeNum, "\x17\x6a\x4e", A::None, "node_num", "node_num"},
    {Op::NodeOnline, "\x17\x6a\x4f", A::Word, "node_online", "node_online"},
    {Op::NodeAvail, "\x17\x6a\x41", A::Word, "node_avail", "node_avail"},
    {Op::NodeDisplay, "\x17\x6a\x44", A::Line, "node_display", "node_display"},
    {Op::Ifkey, "\x17\x6b\x49", A::Word, "ifkey", "ifkey"},
    {Op::Ifnotkey, "\x17\x6b\x4e", A::Word, "ifnotkey", "ifnotkey"},
    {Op::Keyon, "\x17\x6b\x4f", A::Word, "keyon", "keyon"},
    {Op::Keyoff, "\x17\x6b\x46", A::Word, "keyoff", "keyoff"},
    {Op::Maxed, "\x17\x6d", A::None, "maxed", "maxed"},
    {Op::Permanent, "\x17\x71", A::None, "permanent", "permanent"},
    {Op::Notontoday, "\x17\x51", A::None, "notontoday", "notontoday"},
    {Op::Incity, "\x17\x52", A::Word, "incity", "incity"},
    {Op::Nostacked, "\x17\x53", A::None, "nostacked", "nostacked"},
    {Op::Iftime, "\x17\x74", A::ThreeBytes, "iftime", ""},
    {Op::Xpirein, "\x17\x78", A::Word, "xpirein", "xpirein"},
    {Op::Riphasfile, "\x17\x59", A::Word, "riphasfile", "riphasfile"},
    {Op::PrivAbbrev, "\x17\x70\x61", A::None, "priv_abbrev", "priv_abbrev"},
    {Op::PrivDesc, "\x17\x70\x64", A::None, "priv_desc", "priv_desc"},
    {Op::PrivKey, "\x17\x70\x6b", A::None, "priv_key", "priv_key"},
    {Op::PrivLevel, "\x17\x70\x6c", A::None, "priv_level", "priv_level"},
    {Op::PrivUp, "\x17\x70\x55", A::None, "priv_up", "priv_up"},
    {Op::PrivDown, "\x17\x70\x44", A::None, "priv_down", "priv_down"},
    {Op::ExpiryDate, "\x17\x79\x44", A::None, "expiry_date", "expiry_date"},
    {Op::ExpiryTime, "\x17\x79\x54", A::None, "expiry_time", "expiry_time"},
    {Op::Exit, "\x17\x45", A::None, "exit", "exit"},
    {Op::Link, "\x17\x4c", A::Word, "link", "link"},
    {Op::Log, "\x17\x41", A::Line, "log", "log"},
    {Op::Write, "\x17\x57", A::Line, "write", "write"},
    {Op::Mex, "\x17\x6e", A::Line, "mex", "mex"},
    {Op::Apb, "\x17\x61", A::Line, "apb", "apb"},
    {Op::KeyPoke, "\x17\x50", A::Line, "key_poke", "key_poke"},
    {Op::Ripsend, "\x17\x56", A::Line, "ripsend", "ripsend"},
    {Op::Ripdisplay, "\x17\x76", A::Line, "ripdisplay", "ripdisplay"},
    {Op::XternChain, "\x17\x58\x43", A::Line, "xtern_chain", "xtern_chain"},
    {Op::XternDos, "\x17\x58\x44", A::Line, "xtern_dos", "xtern_dos"},
    {Op::XternErlvl, "\x17\x58\x45", A::Line, "xtern_erlvl", "xtern_erlvl"},
    {Op::XternRun, "\x17\x58\x52", A::Line, "xtern_run", "xtern_run"},
    {Op::MenuCmd, "\x17\x72", A::TwoThenLine, "menu_cmd", ""},
    {Op::Delete, "\x17\x44", A::Word, "delete", "delete"},
    {Op::Download, "\x17\x4a", A::Word, "download", "download"},
    {Op::Menupath, "\x17\x4d", A::Word, "menupath", "menupath"},
    {Op::Rippath, "\x17\x55", A::Word, "rippath", "rippath"},
    {Op::Tune, "\x17\x75", A::Word, "tune", "tune"},
    {Op::TagWrite, "\x17\x5a", A::Word, "tag_write", "tag_write"},
    {Op::TagRead, "\x17\x7a", A::Word, "tag_read", "tag_read"},
    {Op::Setpriv, "\x17\x73", A::Byte, "setpriv", ""},
    {Op::KeyToggle, "\x17\x54", A::Byte, "key toggle", ""},
    {Op::Textsize, "\x17\x67", A::TwoBytes, "textsize", ""},
    {Op::MsgCheckmail, "\x17\x43", A::None, "msg_checkmail", "msg_checkmail"},
    {Op::Newfiles, "\x17\x46", A::None, "newfiles", "newfiles"},
    {Op::LeaveComment, "\x17\x4b", A::None, "leave_comment", "leave_comment"},
    {Op::AlistFile, "\x17\x6c\x46", A::None, "alist_file", "alist_file"},
    {Op::AlistMsg, "\x17\x6c\x4d", A::None, "alist_msg", "alist_msg"},
    {Op::WhoIsOn, "\x17\x77", A::None, "who_is_on", "who_is_on"},
    {Op::ClearStacked, "\x17\x4f", A::None, "clear_stacked", "clear_stacked"},
};

// The table is in the order of the operations: an operation is its row.
constexpr bool InOrder() {
    for (size_t i = 0; i < std::size(kDisplayCodes); ++i)
        if (size_t(kDisplayCodes[i].op) != i) return false;
    return std::size(kDisplayCodes) == size_t(Op::Count);
}
static_assert(InOrder(), "the display codes must be in the order of Op");

// The bytes a code starts with; every other byte is plain text.
constexpr std::array<bool, 256> kStartsCode = [] {
    std::array<bool, 256> starts{};
    for (const DisplayCode& code : kDisplayCodes) starts[uint8_t(code.bytes[0])] = true;
    return starts;
}();

}  // namespace

const DisplayCode& CodeOf(Op op) { return kDisplayCodes[size_t(op)]; }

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
    case CodeArgs::Byte: n += 1; break;
    case CodeArgs::TwoBytes: case CodeArgs::Run: n += 2; break;
    case CodeArgs::ThreeBytes: n += 3; break;
    case CodeArgs::FourBytes: n += 4; break;
    case CodeArgs::Word: n = word(n); break;
    case CodeArgs::Line: n = line(n); break;
    case CodeArgs::TwoThenLine: n = line(n + 2); break;
    case CodeArgs::Colour: n += n < bytes.size() && bytes[n] == 0x10 ? 2 : 1; break;
    case CodeArgs::RepeatPattern: n += n < bytes.size() ? 2 + (unsigned char)bytes[n] : 1; break;
    }
    return std::min(n, bytes.size());
}
