#include "mecca/SourceWords.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace {

// Every known word, as the compiler writes it alone ("[word]").
constexpr SourceWord kSourceWords[] = {
    {"1equal", WordKind::Fixed, Op::LevelOrKeyEqual, "\x31", 0},
    {"1file", WordKind::Fixed, Op::FileTest, "\x31", 0},
    {"1xclude", WordKind::Fixed, Op::LevelOrKeyNotEqual, "\x31", 0},
    {"2equal", WordKind::Fixed, Op::LevelOrKeyEqual, "\x32", 0},
    {"2file", WordKind::Fixed, Op::FileTest, "\x32", 0},
    {"2xclude", WordKind::Fixed, Op::LevelOrKeyNotEqual, "\x32", 0},
    {"3equal", WordKind::Fixed, Op::LevelOrKeyEqual, "\x33", 0},
    {"3file", WordKind::Fixed, Op::FileTest, "\x33", 0},
    {"3xclude", WordKind::Fixed, Op::LevelOrKeyNotEqual, "\x33", 0},
    {"4equal", WordKind::Fixed, Op::LevelOrKeyEqual, "\x34", 0},
    {"4file", WordKind::Fixed, Op::FileTest, "\x34", 0},
    {"4xclude", WordKind::Fixed, Op::LevelOrKeyNotEqual, "\x34", 0},
    {"5equal", WordKind::Fixed, Op::LevelOrKeyEqual, "\x35", 0},
    {"5file", WordKind::Fixed, Op::FileTest, "\x35", 0},
    {"5xclude", WordKind::Fixed, Op::LevelOrKeyNotEqual, "\x35", 0},
    {"6equal", WordKind::Fixed, Op::LevelOrKeyEqual, "\x36", 0},
    {"6file", WordKind::Fixed, Op::FileTest, "\x36", 0},
    {"6xclude", WordKind::Fixed, Op::LevelOrKeyNotEqual, "\x36", 0},
    {"7equal", WordKind::Fixed, Op::LevelOrKeyEqual, "\x37", 0},
    {"7file", WordKind::Fixed, Op::FileTest, "\x37", 0},
    {"7xclude", WordKind::Fixed, Op::LevelOrKeyNotEqual, "\x37", 0},
    {"8equal", WordKind::Fixed, Op::LevelOrKeyEqual, "\x38", 0},
    {"8file", WordKind::Fixed, Op::FileTest, "\x38", 0},
    {"8xclude", WordKind::Fixed, Op::LevelOrKeyNotEqual, "\x38", 0},
    {"above", WordKind::Compare, kNoCode, "", kGt},
    {"access", WordKind::Acs, Op::Acs, "", 0},
    {"accessfile", WordKind::Acs, Op::Acsfile, "", 0},
    {"acs", WordKind::Acs, Op::Acs, "", 0},
    {"acsfile", WordKind::Acs, Op::Acsfile, "", 0},
    {"addr", WordKind::Fixed, kNoCode, "", 0},
    {"ae", WordKind::Compare, kNoCode, "", kGe},
    {"alist_file", WordKind::Fixed, Op::AlistFile, "", 0},
    {"alist_msg", WordKind::Fixed, Op::AlistMsg, "", 0},
    {"ansopt", WordKind::Fixed, Op::Ansopt, "", 0},
    {"ansreq", WordKind::Fixed, Op::Ansreq, "", 0},
    {"apb", WordKind::Fixed, Op::Apb, "", 0},
    {"b1200", WordKind::Fixed, Op::BaudBelow, "\x31", 0},
    {"b2400", WordKind::Fixed, Op::BaudBelow, "\x32", 0},
    {"b9600", WordKind::Fixed, Op::BaudBelow, "\x39", 0},
    {"be", WordKind::Compare, kNoCode, "", kLe},
    {"bell", WordKind::Fixed, Op::Bell, "", 0},
    {"below", WordKind::Compare, kNoCode, "", kLt},
    {"bg", WordKind::Background, kNoCode, "", 0},
    {"black", WordKind::Colour, Op::Colour, "\x10\x80", 0},
    {"blink", WordKind::Fixed, Op::Blink, "", 0},
    {"blue", WordKind::Colour, Op::Colour, "\x10\x81", 1},
    {"bright", WordKind::Bright, kNoCode, "", 0},
    {"brown", WordKind::Colour, Op::Colour, "\x10\x86", 6},
    {"bs", WordKind::Fixed, Op::Bs, "", 0},
    {"chat_avail", WordKind::Fixed, Op::ChatAvail, "", 0},
    {"chat_notavail", WordKind::Fixed, Op::ChatNotavail, "", 0},
    {"choice", WordKind::Fixed, Op::Choice, "", 0},
    {"city", WordKind::Fixed, Op::City, "", 0},
    {"ckoff", WordKind::Fixed, Op::Ckoff, "", 0},
    {"ckon", WordKind::Fixed, Op::Ckon, "", 0},
    {"clear_stacked", WordKind::Fixed, Op::ClearStacked, "", 0},
    {"cleol", WordKind::Fixed, Op::Cleol, "", 0},
    {"cleos", WordKind::Fixed, Op::Cleos, "", 0},
    {"cls", WordKind::Fixed, Op::Cls, "", 0},
    {"col80", WordKind::Fixed, Op::Col80, "", 0},
    {"color", WordKind::Fixed, Op::Color, "", 0},
    {"colour", WordKind::Fixed, Op::Color, "", 0},
    {"comment", WordKind::Comment, kNoCode, "", 0},
    {"copy", WordKind::Copy, kNoCode, "", 0},
    {"cr", WordKind::Fixed, Op::Cr, "", 0},
    {"cyan", WordKind::Colour, Op::Colour, "\x10\x83", 3},
    {"darkgray", WordKind::Colour, Op::Colour, "\x10\x88", 8},
    {"darkgrey", WordKind::Colour, Op::Colour, "\x10\x88", 8},
    {"date", WordKind::Fixed, Op::Date, "", 0},
    {"decimal", WordKind::Fixed, kNoCode, "\x25\x64", 0},
    {"delete", WordKind::Fixed, Op::Delete, "", 0},
    {"dim", WordKind::Dim, kNoCode, "", 0},
    {"display", WordKind::Fixed, Op::Display, "", 0},
    {"dl", WordKind::Fixed, Op::Dl, "", 0},
    {"dos", WordKind::Fixed, Op::Dos, "", 0},
    {"down", WordKind::Fixed, Op::Down, "", 0},
    {"download", WordKind::Fixed, Op::Download, "", 0},
    {"endcolor", WordKind::Fixed, Op::Endcolor, "", 0},
    {"endcolour", WordKind::Fixed, Op::Endcolor, "", 0},
    {"endrip", WordKind::Fixed, Op::Endrip, "", 0},
    {"enter", WordKind::Fixed, Op::Enter, "", 0},
    {"eq", WordKind::Compare, kNoCode, "", kEq},
    {"equal", WordKind::Compare, kNoCode, "", kEq},
    {"exit", WordKind::Fixed, Op::Exit, "", 0},
    {"expert", WordKind::Fixed, Op::Expert, "", 0},
    {"expiry_date", WordKind::Fixed, Op::ExpiryDate, "", 0},
    {"expiry_time", WordKind::Fixed, Op::ExpiryTime, "", 0},
    {"fg", WordKind::Foreground, kNoCode, "", 0},
    {"file", WordKind::Fixed, Op::Board, "\x4e\x46", 0},
    {"file_carea", WordKind::Fixed, Op::FileCarea, "", 0},
    {"file_cname", WordKind::Fixed, Op::FileCname, "", 0},
    {"file_darea", WordKind::Fixed, Op::FileDarea, "", 0},
    {"file_sarea", WordKind::Fixed, Op::FileSarea, "", 0},
    {"filenew", WordKind::Fixed, Op::Filenew, "", 0},
    {"first", WordKind::Fixed, Op::First, "", 0},
    {"fname", WordKind::Fixed, Op::First, "", 0},
    {"ge", WordKind::Compare, kNoCode, "", kGe},
    {"goto", WordKind::Goto, Op::Goto, "", 0},
    {"gray", WordKind::Colour, Op::Colour, "\x10\x87", 7},
    {"green", WordKind::Colour, Op::Colour, "\x10\x82", 2},
    {"grey", WordKind::Colour, Op::Colour, "\x10\x87", 7},
    {"gt", WordKind::Compare, kNoCode, "", kGt},
    {"hangup", WordKind::Fixed, Op::Hangup, "", 0},
    {"hex", WordKind::Fixed, kNoCode, "\x25\x78", 0},
    {"hotflash", WordKind::Fixed, Op::Hotflash, "", 0},
    {"hotkeys", WordKind::Fixed, Op::Hotkeys, "", 0},
    {"ibmchars", WordKind::Fixed, Op::Ibmchars, "", 0},
    {"ifentered", WordKind::Fixed, Op::Ifentered, "", 0},
    {"ifexist", WordKind::Fixed, Op::Ifexist, "", 0},
    {"iffse", WordKind::Fixed, Op::Board, "\xde", 0},
    {"iffsr", WordKind::Fixed, Op::Iffsr, "", 0},
    {"ifkey", WordKind::Fixed, Op::Ifkey, "", 0},
    {"iflang", WordKind::Fixed, Op::Iflang, "", 0},
    {"ifnotkey", WordKind::Fixed, Op::Ifnotkey, "", 0},
    {"iftask", WordKind::Fixed, Op::Iftask, "", 0},
    {"iftime", WordKind::IfTime, Op::Iftime, "", 0},
    {"incity", WordKind::Fixed, Op::Incity, "", 0},
    {"include", WordKind::Include, kNoCode, "", 0},
    {"islocal", WordKind::Fixed, Op::Islocal, "", 0},
    {"isremote", WordKind::Fixed, Op::Isremote, "", 0},
    {"jump", WordKind::Goto, Op::Goto, "", 0},
    {"key1", WordKind::Fixed, Op::KeyToggle, "\x31", 0},
    {"key2", WordKind::Fixed, Op::KeyToggle, "\x32", 0},
    {"key3", WordKind::Fixed, Op::KeyToggle, "\x33", 0},
    {"key4", WordKind::Fixed, Op::KeyToggle, "\x34", 0},
    {"key5", WordKind::Fixed, Op::KeyToggle, "\x35", 0},
    {"key6", WordKind::Fixed, Op::KeyToggle, "\x36", 0},
    {"key7", WordKind::Fixed, Op::KeyToggle, "\x37", 0},
    {"key8", WordKind::Fixed, Op::KeyToggle, "\x38", 0},
    {"key_poke", WordKind::Fixed, Op::KeyPoke, "", 0},
    {"keyoff", WordKind::Fixed, Op::Keyoff, "", 0},
    {"keyon", WordKind::Fixed, Op::Keyon, "", 0},
    {"label", WordKind::Label, kNoCode, "", 0},
    {"language", WordKind::Fixed, Op::Language, "", 0},
    {"lastcall", WordKind::Fixed, Op::Lastcall, "", 0},
    {"lastuser", WordKind::Fixed, Op::Lastuser, "", 0},
    {"le", WordKind::Compare, kNoCode, "", kLe},
    {"leave_comment", WordKind::Fixed, Op::LeaveComment, "", 0},
    {"left", WordKind::Fixed, Op::Left, "", 0},
    {"length", WordKind::Fixed, Op::Length, "", 0},
    {"lf", WordKind::Fixed, Op::Lf, "", 0},
    {"lightblue", WordKind::Colour, Op::Colour, "\x10\x89", 9},
    {"lightcyan", WordKind::Colour, Op::Colour, "\x10\x8b", 11},
    {"lightgray", WordKind::Colour, Op::Colour, "\x10\x88", 8},
    {"lightgreen", WordKind::Colour, Op::Colour, "\x10\x8a", 10},
    {"lightgrey", WordKind::Colour, Op::Colour, "\x10\x88", 8},
    {"lightmagenta", WordKind::Colour, Op::Colour, "\x10\x8d", 13},
    {"lightred", WordKind::Colour, Op::Colour, "\x10\x8c", 12},
    {"link", WordKind::Fixed, Op::Link, "", 0},
    {"load", WordKind::Load, kNoCode, "", 0},
    {"locate", WordKind::Fixed, Op::Locate, "", 0},
    {"log", WordKind::Fixed, Op::Log, "", 0},
    {"lt", WordKind::Compare, kNoCode, "", kLt},
    // The board's compiler writes magenta without the blink-clearing bit the
    // other colours carry (10 05, not 10 85): measured, and kept.
    {"magenta", WordKind::Colour, Op::Colour, "\x10\x05", 5},
    {"maxed", WordKind::Fixed, Op::Maxed, "", 0},
    {"menu", WordKind::Fixed, Op::Menu, "", 0},
    {"menu_cmd", WordKind::MenuCommand, Op::MenuCmd, "", 0},
    {"menupath", WordKind::Fixed, Op::Menupath, "", 0},
    {"message", WordKind::Fixed, Op::Board, "\x4e\x4d", 0},
    {"mex", WordKind::Fixed, Op::Mex, "", 0},
    {"minutes", WordKind::Fixed, Op::Minutes, "", 0},
    {"more", WordKind::Fixed, Op::More, "", 0},
    {"moreoff", WordKind::Fixed, Op::Moreoff, "", 0},
    {"moreon", WordKind::Fixed, Op::Moreon, "", 0},
    {"msg_attr", WordKind::FirstLetter, Op::MsgAttr, "", 0},
    {"msg_carea", WordKind::Fixed, Op::MsgCarea, "", 0},
    {"msg_checkmail", WordKind::Fixed, Op::MsgCheckmail, "", 0},
    {"msg_cmsg", WordKind::Fixed, Op::MsgCmsg, "", 0},
    {"msg_cname", WordKind::Fixed, Op::MsgCname, "", 0},
    {"msg_conf", WordKind::Fixed, Op::MsgConf, "", 0},
    {"msg_darea", WordKind::Fixed, Op::MsgDarea, "", 0},
    {"msg_echo", WordKind::Fixed, Op::MsgEcho, "", 0},
    {"msg_fileattach", WordKind::Fixed, Op::MsgFileattach, "", 0},
    {"msg_hmsg", WordKind::Fixed, Op::MsgHmsg, "", 0},
    {"msg_local", WordKind::Fixed, Op::MsgLocal, "", 0},
    {"msg_matrix", WordKind::Fixed, Op::MsgMatrix, "", 0},
    {"msg_next", WordKind::Fixed, Op::MsgNext, "", 0},
    {"msg_nomsgs", WordKind::Fixed, Op::MsgNomsgs, "", 0},
    {"msg_nonew", WordKind::Fixed, Op::MsgNonew, "", 0},
    {"msg_noread", WordKind::Fixed, Op::MsgNoread, "", 0},
    {"msg_nummsg", WordKind::Fixed, Op::MsgNummsg, "", 0},
    {"msg_prior", WordKind::Fixed, Op::MsgPrior, "", 0},
    {"msg_sarea", WordKind::Fixed, Op::MsgSarea, "", 0},
    {"name", WordKind::Fixed, Op::User, "", 0},
    {"ne", WordKind::Compare, kNoCode, "", kNe},
    {"netbalance", WordKind::Fixed, Op::Netbalance, "", 0},
    {"netcredit", WordKind::Fixed, Op::Netcredit, "", 0},
    {"netdebit", WordKind::Fixed, Op::Netdebit, "", 0},
    {"netdl", WordKind::Fixed, Op::Netdl, "", 0},
    {"newfiles", WordKind::Fixed, Op::Newfiles, "", 0},
    {"no_keypress", WordKind::Fixed, Op::NoKeypress, "", 0},
    {"nocolor", WordKind::Fixed, Op::Nocolor, "", 0},
    {"nocolour", WordKind::Fixed, Op::Nocolor, "", 0},
    {"node_avail", WordKind::Fixed, Op::NodeAvail, "", 0},
    {"node_display", WordKind::Fixed, Op::NodeDisplay, "", 0},
    {"node_num", WordKind::Fixed, Op::NodeNum, "", 0},
    {"node_online", WordKind::Fixed, Op::NodeOnline, "", 0},
    {"norip", WordKind::Fixed, Op::Norip, "", 0},
    {"nostacked", WordKind::Fixed, Op::Nostacked, "", 0},
    {"notequal", WordKind::Compare, kNoCode, "", kNe},
    {"notkey", WordKind::Fixed, Op::Ifnotkey, "", 0},
    {"notontoday", WordKind::Fixed, Op::Notontoday, "", 0},
    {"novice", WordKind::Fixed, Op::Novice, "", 0},
    {"ofs", WordKind::Fixed, kNoCode, "", 0},
    {"on", WordKind::On, kNoCode, "", 0},
    {"onexit", WordKind::Fixed, Op::Onexit, "", 0},
    {"open", WordKind::Fixed, Op::Open, "", 0},
    {"os2", WordKind::Fixed, Op::Dos, "", 0},
    {"other", WordKind::Fixed, Op::Board, "\x4e\x4f", 0},
    {"pause", WordKind::Fixed, Op::Pause, "", 0},
    {"permanent", WordKind::Fixed, Op::Permanent, "", 0},
    {"phone", WordKind::Fixed, Op::Phone, "", 0},
    {"post", WordKind::Fixed, Op::Post, "", 0},
    {"priv_abbrev", WordKind::Fixed, Op::PrivAbbrev, "", 0},
    {"priv_desc", WordKind::Fixed, Op::PrivDesc, "", 0},
    {"priv_down", WordKind::Fixed, Op::PrivDown, "", 0},
    {"priv_key", WordKind::Fixed, Op::PrivKey, "", 0},
    {"priv_level", WordKind::Fixed, Op::PrivLevel, "", 0},
    {"priv_up", WordKind::Fixed, Op::PrivUp, "", 0},
    {"quit", WordKind::Fixed, Op::Quit, "", 0},
    {"quote", WordKind::Fixed, Op::Quote, "", 0},
    {"ratio", WordKind::Fixed, Op::Ratio, "", 0},
    {"readln", WordKind::Fixed, Op::Readln, "", 0},
    {"realname", WordKind::Fixed, Op::Realname, "", 0},
    {"red", WordKind::Colour, Op::Colour, "\x10\x84", 4},
    {"regular", WordKind::Fixed, Op::Regular, "", 0},
    {"remain", WordKind::Fixed, Op::Remain, "", 0},
    {"repeat", WordKind::Fixed, Op::Run, "", 0},
    {"repeatseq", WordKind::Fixed, Op::Repeatseq, "", 0},
    {"response", WordKind::Fixed, Op::Response, "", 0},
    {"restore", WordKind::Restore, kNoCode, "", 0},
    {"right", WordKind::Fixed, Op::Right, "", 0},
    {"rip", WordKind::Fixed, Op::Rip, "", 0},
    {"ripdisplay", WordKind::Fixed, Op::Ripdisplay, "", 0},
    {"riphasfile", WordKind::Fixed, Op::Riphasfile, "", 0},
    {"rippath", WordKind::Fixed, Op::Rippath, "", 0},
    {"ripsend", WordKind::Fixed, Op::Ripsend, "", 0},
    {"save", WordKind::Save, kNoCode, "", 0},
    {"setpriv", WordKind::FirstLetter, Op::Setpriv, "", 0},
    {"sopen", WordKind::Fixed, Op::Sopen, "", 0},
    {"steady", WordKind::Steady, kNoCode, "", 0},
    {"store", WordKind::Fixed, Op::Store, "", 0},
    {"string", WordKind::Fixed, kNoCode, "\x25\x73", 0},
    {"subdir", WordKind::Fixed, Op::Subdir, "", 0},
    {"sys_name", WordKind::Fixed, Op::SysName, "", 0},
    {"syscall", WordKind::Fixed, Op::Syscall, "", 0},
    {"sysop_name", WordKind::Fixed, Op::SysopName, "", 0},
    {"sysopbell", WordKind::Fixed, Op::Sysopbell, "", 0},
    {"tab", WordKind::Fixed, Op::Tab, "", 0},
    {"tag_read", WordKind::Fixed, Op::TagRead, "", 0},
    {"tag_write", WordKind::Fixed, Op::TagWrite, "", 0},
    {"tagged", WordKind::Fixed, Op::Tagged, "", 0},
    {"textsize", WordKind::TextSize, Op::Textsize, "", 0},
    {"time", WordKind::Fixed, Op::Time, "", 0},
    {"timeoff", WordKind::Fixed, Op::Timeoff, "", 0},
    {"top", WordKind::Fixed, Op::Top, "", 0},
    {"tune", WordKind::Fixed, Op::Tune, "", 0},
    {"ul", WordKind::Fixed, Op::Ul, "", 0},
    {"unequal", WordKind::Compare, kNoCode, "", kNe},
    {"unsigned", WordKind::Fixed, kNoCode, "\x25\x75", 0},
    {"up", WordKind::Fixed, Op::Up, "", 0},
    {"user", WordKind::Fixed, Op::User, "", 0},
    {"usercall", WordKind::Fixed, Op::Usercall, "", 0},
    {"white", WordKind::Colour, Op::Colour, "\x10\x8f", 15},
    {"who_is_on", WordKind::Fixed, Op::WhoIsOn, "", 0},
    {"write", WordKind::Fixed, Op::Write, "", 0},
    {"xpirein", WordKind::Fixed, Op::Xpirein, "", 0},
    {"xtern_chain", WordKind::Fixed, Op::XternChain, "", 0},
    {"xtern_dos", WordKind::Fixed, Op::XternDos, "", 0},
    {"xtern_erlvl", WordKind::Fixed, Op::XternErlvl, "", 0},
    {"xtern_run", WordKind::Fixed, Op::XternRun, "", 0},
    {"yellow", WordKind::Colour, Op::Colour, "\x10\x8e", 14},
};

struct NamedNumber {
    std::string_view name;
    int number;
};

const NamedNumber kMenuCommands[] = {
    {"display_menu", 101},
    {"display_file", 102},
    {"message", 103},
    {"file", 104},
    {"other", 105},
    {"press_enter", 106},
    {"key_poke", 107},
    {"clear_stacked", 108},
    {"if", 109},
    {"menupath", 110},
    {"cls", 111},
    {"mex", 112},
    {"link_menu", 113},
    {"return", 114},
    {"xtern_erlvl", 201},
    {"xtern_dos", 202},
    {"xtern_os2", 202},
    {"xtern_shell", 202},
    {"xtern_run", 203},
    {"xtern_chain", 204},
    {"xtern_concur", 205},
    {"goodbye", 301},
    {"yell", 303},
    {"userlist", 304},
    {"version", 305},
    {"user_editor", 306},
    {"leave_comment", 307},
    {"climax", 308},
    {"same_direction", 401},
    {"read_next", 402},
    {"read_previous", 403},
    {"msg_enter", 404},
    {"msg_reply", 405},
    {"read_nonstop", 406},
    {"read_original", 407},
    {"read_reply", 408},
    {"msg_list", 409},
    {"msg_scan", 410},
    {"msg_inquire", 411},
    {"msg_kill", 412},
    {"msg_hurl", 413},
    {"msg_forward", 414},
    {"msg_upload", 415},
    {"msg_xport", 416},
    {"read_individual", 417},
    {"msg_checkmail", 418},
    {"msg_change", 419},
    {"msg_tag", 420},
    {"msg_browse", 421},
    {"msg_current", 422},
    {"msg_edit_user", 423},
    {"msg_upload_qwk", 424},
    {"msg_kludges", 425},
    {"msg_unreceive", 426},
    {"msg_restrict", 427},
    {"msg_area", 428},
    {"msg_track", 429},
    {"msg_download_attach", 430},
    {"msg_reply_area", 431},
    {"msg_checkemail", 433},
    {"msg_email_compose", 434},
    {"msg_email_inbox", 435},
    {"msg_ng_read", 436},
    {"msg_ng_find", 437},
    {"file_locate", 501},
    {"file_titles", 502},
    {"file_view", 503},
    {"file_upload", 504},
    {"file_download", 505},
    {"file_raw", 506},
    {"file_kill", 507},
    {"file_contents", 508},
    {"file_hurl", 509},
    {"file_override", 510},
    {"file_newfiles", 511},
    {"file_tag", 512},
    {"file_area", 513},
    {"chg_city", 601},
    {"chg_password", 602},
    {"chg_help", 603},
    {"chg_nulls", 604},
    {"chg_width", 605},
    {"chg_length", 606},
    {"chg_tabs", 607},
    {"chg_more", 608},
    {"chg_video", 609},
    {"chg_editor", 610},
    {"chg_clear", 611},
    {"chg_ibm", 612},
    {"chg_phone", 613},
    {"chg_realname", 614},
    {"chg_alias", 614},
    {"chg_hotkeys", 615},
    {"chg_language", 616},
    {"chg_userlist", 617},
    {"chg_protocol", 618},
    {"chg_fsr", 619},
    {"chg_archiver", 620},
    {"chg_rip", 621},
    {"edit_save", 701},
    {"edit_abort", 702},
    {"edit_list", 703},
    {"edit_edit", 704},
    {"edit_insert", 705},
    {"edit_delete", 706},
    {"edit_continue", 707},
    {"edit_to", 708},
    {"edit_from", 709},
    {"edit_subj", 710},
    {"edit_handling", 711},
    {"read_diskfile", 712},
    {"edit_quote", 713},
    {"who_is_on", 801},
    {"chat_page", 802},
    {"chat_cb", 803},
    {"chat_toggle", 804},
    {"chat_pvt", 805},
};

// Indexed by CompareOp. L: level at least, B: at most, Q: equal, X: not
// equal, F: at least or the rest of the file.
constexpr Op kAtLeast = Op::LevelAtLeast, kAtMost = Op::LevelAtMost, kEqual = Op::LevelOrKeyEqual,
             kNotEqual = Op::LevelOrKeyNotEqual, kElseFile = Op::LevelAtLeastElseFile;
const CompareForm kCompareForms[] = {
    {{kAtLeast, kNotEqual}, {kAtMost, kNoCode}, {kAtLeast, kNotEqual}, true},  // gt
    {{kAtMost, kNotEqual}, {kAtLeast, kNoCode}, {kElseFile, kNoCode}, false},  // lt
    {{kEqual, kNoCode}, {kNotEqual, kNoCode}, {kEqual, kNoCode}, true},        // eq
    {{kNotEqual, kNoCode}, {kEqual, kNoCode}, {kNotEqual, kNoCode}, true},     // ne
    {{kAtLeast, kNoCode}, {kAtMost, kNotEqual}, {kAtLeast, kNoCode}, true},    // ge
    {{kAtMost, kNoCode}, {kAtLeast, kNotEqual}, {kAtMost, kNoCode}, true},     // le
};

const NamedNumber kCompareActions[] = {
    {"see", 0}, {"show", 0}, {"line", 0}, {"skip", 1}, {"noshow", 1}, {"quit", 2}, {"exit", 2},
};


template <size_t N>
int NumberOf(const NamedNumber (&table)[N], std::string_view name, int missing) {
    for (const NamedNumber& row : table)
        if (row.name == name) return row.number;
    return missing;
}

// Every word is looked up, in every bracket: an open-addressed table on a
// small hash of the name, built once.
constexpr size_t kWordSlots = 1024;

uint32_t WordHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (const char ch : name) h = (h ^ uint8_t(ch)) * 16777619u;
    return h;
}

const std::array<const SourceWord*, kWordSlots>& WordIndex() {
    static const std::array<const SourceWord*, kWordSlots> index = [] {
        std::array<const SourceWord*, kWordSlots> slots{};
        for (const SourceWord& word : kSourceWords) {
            size_t at = WordHash(word.name) % kWordSlots;
            while (slots[at]) at = (at + 1) % kWordSlots;
            slots[at] = &word;
        }
        return slots;
    }();
    return index;
}

}  // namespace

const SourceWord* FindSourceWord(std::string_view name) {
    if (name.empty() || name.size() > 15) return nullptr;
    const auto& index = WordIndex();
    for (size_t at = WordHash(name) % kWordSlots; index[at]; at = (at + 1) % kWordSlots)
        if (index[at]->name == name) return index[at];
    return nullptr;
}


std::span<const SourceWord> AllSourceWords() { return kSourceWords; }

int ColourNumber(std::string_view name) {
    const SourceWord* word = FindSourceWord(name);
    return word && word->kind == WordKind::Colour ? word->number : -1;
}

std::string_view ColourName(int number) {
    // Each colour's first name in the word table: gray before grey, and
    // darkgray before lightgray, which the compiler also reads as 8.
    static const auto kNames = [] {
        std::array<std::string_view, 16> names{};
        for (const SourceWord& word : kSourceWords)
            if (word.kind == WordKind::Colour && names[word.number].empty()) names[word.number] = word.name;
        return names;
    }();
    return number >= 0 && number < 16 ? kNames[number] : "gray";
}

int MenuCommandNumber(std::string_view name) {
    static const std::unordered_map<std::string_view, int> index = [] {
        std::unordered_map<std::string_view, int> map;
        for (const NamedNumber& row : kMenuCommands) map.emplace(row.name, row.number);
        return map;
    }();
    const auto found = index.find(name);
    return found == index.end() ? -1 : found->second;
}

std::span<const TestFormWord> TestFormWords() {
    static constexpr TestFormWord kTestForms[] = {{"below", Op::LevelAtMost},
                                                  {"equal", Op::LevelOrKeyEqual},
                                                  {"file", Op::LevelAtLeastElseFile},
                                                  {"line", Op::LevelAtLeast},
                                                  {"xclude", Op::LevelOrKeyNotEqual}};
    return kTestForms;
}

const CompareForm& CompareForms(CompareOp op) { return kCompareForms[op]; }

int CompareAction(std::string_view word) { return NumberOf(kCompareActions, word, -1); }

std::string_view SourceWordOf(Op op) {
    for (const SourceWord& word : AllSourceWords())
        if (word.op == op && word.kind != WordKind::Colour) return word.name;
    return "";
}

// [iftime]'s operators are the comparison words, numbered from 1.
int TimeOperator(std::string_view word) {
    const SourceWord* found = FindSourceWord(word);
    return found && found->kind == WordKind::Compare ? found->number + 1 : 0;
}

// The two-letter word (gt lt eq ne ge le: of the two-letter ones the last
// in alphabetical order, not ae or be).
std::string_view TimeOperatorName(int number) {
    std::string_view name = "?";
    for (const SourceWord& word : AllSourceWords())
        if (word.kind == WordKind::Compare && word.number + 1 == number && word.name.size() == 2) name = word.name;
    return name;
}

bool Compares(CompareOp op, long a, long b) {
    switch (op) {
    case kGt: return a > b;
    case kLt: return a < b;
    case kEq: return a == b;
    case kNe: return a != b;
    case kGe: return a >= b;
    case kLe: return a <= b;
    }
    return false;
}
