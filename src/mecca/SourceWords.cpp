#include "mecca/SourceWords.h"

#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

namespace {

// Every known word, as the compiler writes it alone ("[word]").
const SourceWord kSourceWords[] = {
    {"1equal", WordKind::Fixed, "\x10\x51\x31", 0},
    {"1file", WordKind::Fixed, "\x10\x31", 0},
    {"1xclude", WordKind::Fixed, "\x10\x58\x31", 0},
    {"2equal", WordKind::Fixed, "\x10\x51\x32", 0},
    {"2file", WordKind::Fixed, "\x10\x32", 0},
    {"2xclude", WordKind::Fixed, "\x10\x58\x32", 0},
    {"3equal", WordKind::Fixed, "\x10\x51\x33", 0},
    {"3file", WordKind::Fixed, "\x10\x33", 0},
    {"3xclude", WordKind::Fixed, "\x10\x58\x33", 0},
    {"4equal", WordKind::Fixed, "\x10\x51\x34", 0},
    {"4file", WordKind::Fixed, "\x10\x34", 0},
    {"4xclude", WordKind::Fixed, "\x10\x58\x34", 0},
    {"5equal", WordKind::Fixed, "\x10\x51\x35", 0},
    {"5file", WordKind::Fixed, "\x10\x35", 0},
    {"5xclude", WordKind::Fixed, "\x10\x58\x35", 0},
    {"6equal", WordKind::Fixed, "\x10\x51\x36", 0},
    {"6file", WordKind::Fixed, "\x10\x36", 0},
    {"6xclude", WordKind::Fixed, "\x10\x58\x36", 0},
    {"7equal", WordKind::Fixed, "\x10\x51\x37", 0},
    {"7file", WordKind::Fixed, "\x10\x37", 0},
    {"7xclude", WordKind::Fixed, "\x10\x58\x37", 0},
    {"8equal", WordKind::Fixed, "\x10\x51\x38", 0},
    {"8file", WordKind::Fixed, "\x10\x38", 0},
    {"8xclude", WordKind::Fixed, "\x10\x58\x38", 0},
    {"above", WordKind::Compare, "", kGt},
    {"access", WordKind::Acs, "\x10\x61", 0},
    {"accessfile", WordKind::Acs, "\x10\x66", 0},
    {"acs", WordKind::Acs, "\x10\x61", 0},
    {"acsfile", WordKind::Acs, "\x10\x66", 0},
    {"addr", WordKind::Fixed, "", 0},
    {"ae", WordKind::Compare, "", kGe},
    {"alist_file", WordKind::Fixed, "\x17\x6c\x46", 0},
    {"alist_msg", WordKind::Fixed, "\x17\x6c\x4d", 0},
    {"ansopt", WordKind::Fixed, "\x06\x16", 0},
    {"ansreq", WordKind::Fixed, "\x06\x15", 0},
    {"apb", WordKind::Fixed, "\x17\x61", 0},
    {"b1200", WordKind::Fixed, "\x17\x02\x31", 0},
    {"b2400", WordKind::Fixed, "\x17\x02\x32", 0},
    {"b9600", WordKind::Fixed, "\x17\x02\x39", 0},
    {"be", WordKind::Compare, "", kLe},
    {"bell", WordKind::Fixed, "\x07", 0},
    {"below", WordKind::Compare, "", kLt},
    {"bg", WordKind::Background, "", 0},
    {"black", WordKind::Colour, "\x16\x01\x10\x80", 0},
    {"blink", WordKind::Fixed, "\x16\x02", 0},
    {"blue", WordKind::Colour, "\x16\x01\x10\x81", 1},
    {"bright", WordKind::Bright, "", 0},
    {"brown", WordKind::Colour, "\x16\x01\x10\x86", 6},
    {"bs", WordKind::Fixed, "\x08", 0},
    {"chat_avail", WordKind::Fixed, "\x17\x63\x41", 0},
    {"chat_notavail", WordKind::Fixed, "\x17\x63\x4e", 0},
    {"choice", WordKind::Fixed, "\x0f\x55", 0},
    {"city", WordKind::Fixed, "\x06\x03", 0},
    {"ckoff", WordKind::Fixed, "\x02", 0},
    {"ckon", WordKind::Fixed, "\x03", 0},
    {"clear_stacked", WordKind::Fixed, "\x17\x4f", 0},
    {"cleol", WordKind::Fixed, "\x16\x07", 0},
    {"cleos", WordKind::Fixed, "\x16\x0f", 0},
    {"cls", WordKind::Fixed, "\x0c", 0},
    {"col80", WordKind::Fixed, "\x17\x38", 0},
    {"color", WordKind::Fixed, "\x0f\x45", 0},
    {"colour", WordKind::Fixed, "\x0f\x45", 0},
    {"comment", WordKind::Comment, "", 0},
    {"copy", WordKind::Copy, "", 0},
    {"cr", WordKind::Fixed, "\x0d", 0},
    {"cyan", WordKind::Colour, "\x16\x01\x10\x83", 3},
    {"darkgray", WordKind::Colour, "\x16\x01\x10\x88", 8},
    {"darkgrey", WordKind::Colour, "\x16\x01\x10\x88", 8},
    {"date", WordKind::Fixed, "\x06\x04", 0},
    {"decimal", WordKind::Fixed, "\x25\x64", 0},
    {"delete", WordKind::Fixed, "\x17\x44", 0},
    {"dim", WordKind::Dim, "", 0},
    {"display", WordKind::Fixed, "\x0f\x53", 0},
    {"dl", WordKind::Fixed, "\x06\x18", 0},
    {"dos", WordKind::Fixed, "\x0f\x43", 0},
    {"down", WordKind::Fixed, "\x16\x04", 0},
    {"download", WordKind::Fixed, "\x17\x4a", 0},
    {"endcolor", WordKind::Fixed, "\x0f\x65", 0},
    {"endcolour", WordKind::Fixed, "\x0f\x65", 0},
    {"endrip", WordKind::Fixed, "\x0f\x49", 0},
    {"enter", WordKind::Fixed, "\x01", 0},
    {"eq", WordKind::Compare, "", kEq},
    {"equal", WordKind::Compare, "", kEq},
    {"exit", WordKind::Fixed, "\x17\x45", 0},
    {"expert", WordKind::Fixed, "\x17\x48\x45", 0},
    {"expiry_date", WordKind::Fixed, "\x17\x79\x44", 0},
    {"expiry_time", WordKind::Fixed, "\x17\x79\x54", 0},
    {"fg", WordKind::Foreground, "", 0},
    {"file", WordKind::Fixed, "\x17\x4e\x46", 0},
    {"file_carea", WordKind::Fixed, "\x17\x06\x41", 0},
    {"file_cname", WordKind::Fixed, "\x17\x06\x4e", 0},
    {"file_darea", WordKind::Fixed, "\x17\x06\x44", 0},
    {"file_sarea", WordKind::Fixed, "\x17\x06\x64", 0},
    {"filenew", WordKind::Fixed, "\x17\x66", 0},
    {"first", WordKind::Fixed, "\x06\x06", 0},
    {"fname", WordKind::Fixed, "\x06\x06", 0},
    {"ge", WordKind::Compare, "", kGe},
    {"goto", WordKind::Goto, "\x0f\x56", 0},
    {"gray", WordKind::Colour, "\x16\x01\x10\x87", 7},
    {"green", WordKind::Colour, "\x16\x01\x10\x82", 2},
    {"grey", WordKind::Colour, "\x16\x01\x10\x87", 7},
    {"gt", WordKind::Compare, "", kGt},
    {"hangup", WordKind::Fixed, "\x06\x0e", 0},
    {"hex", WordKind::Fixed, "\x25\x78", 0},
    {"hotflash", WordKind::Fixed, "\x17\x48\x48", 0},
    {"hotkeys", WordKind::Fixed, "\x17\x68", 0},
    {"ibmchars", WordKind::Fixed, "\x17\x64", 0},
    {"ifentered", WordKind::Fixed, "\x17\x65", 0},
    {"ifexist", WordKind::Fixed, "\x17\x69", 0},
    {"iffse", WordKind::Fixed, "\x17\xde", 0},
    {"iffsr", WordKind::Fixed, "\x17\x0d\x52", 0},
    {"ifkey", WordKind::Fixed, "\x17\x6b\x49", 0},
    {"iflang", WordKind::Fixed, "\x17\x42", 0},
    {"ifnotkey", WordKind::Fixed, "\x17\x6b\x4e", 0},
    {"iftask", WordKind::Fixed, "\x17\x62", 0},
    {"iftime", WordKind::IfTime, "\x17\x74", 0},
    {"incity", WordKind::Fixed, "\x17\x52", 0},
    {"include", WordKind::Include, "", 0},
    {"islocal", WordKind::Fixed, "\x17\x49\x4c", 0},
    {"isremote", WordKind::Fixed, "\x17\x49\x52", 0},
    {"jump", WordKind::Goto, "\x0f\x56", 0},
    {"key1", WordKind::Fixed, "\x17\x54\x31", 0},
    {"key2", WordKind::Fixed, "\x17\x54\x32", 0},
    {"key3", WordKind::Fixed, "\x17\x54\x33", 0},
    {"key4", WordKind::Fixed, "\x17\x54\x34", 0},
    {"key5", WordKind::Fixed, "\x17\x54\x35", 0},
    {"key6", WordKind::Fixed, "\x17\x54\x36", 0},
    {"key7", WordKind::Fixed, "\x17\x54\x37", 0},
    {"key8", WordKind::Fixed, "\x17\x54\x38", 0},
    {"key_poke", WordKind::Fixed, "\x17\x50", 0},
    {"keyoff", WordKind::Fixed, "\x17\x6b\x46", 0},
    {"keyon", WordKind::Fixed, "\x17\x6b\x4f", 0},
    {"label", WordKind::Label, "", 0},
    {"language", WordKind::Fixed, "\x0f\x4c", 0},
    {"lastcall", WordKind::Fixed, "\x17\x01", 0},
    {"lastuser", WordKind::Fixed, "\x17\x0b", 0},
    {"le", WordKind::Compare, "", kLe},
    {"leave_comment", WordKind::Fixed, "\x17\x4b", 0},
    {"left", WordKind::Fixed, "\x16\x05", 0},
    {"length", WordKind::Fixed, "\x06\x0c", 0},
    {"lf", WordKind::Fixed, "\x0a", 0},
    {"lightblue", WordKind::Colour, "\x16\x01\x10\x89", 9},
    {"lightcyan", WordKind::Colour, "\x16\x01\x10\x8b", 11},
    {"lightgray", WordKind::Colour, "\x16\x01\x10\x88", 8},
    {"lightgreen", WordKind::Colour, "\x16\x01\x10\x8a", 10},
    {"lightgrey", WordKind::Colour, "\x16\x01\x10\x88", 8},
    {"lightmagenta", WordKind::Colour, "\x16\x01\x10\x8d", 13},
    {"lightred", WordKind::Colour, "\x16\x01\x10\x8c", 12},
    {"link", WordKind::Fixed, "\x17\x4c", 0},
    {"load", WordKind::Load, "", 0},
    {"locate", WordKind::Fixed, "\x16\x08", 0},
    {"log", WordKind::Fixed, "\x17\x41", 0},
    {"lt", WordKind::Compare, "", kLt},
    {"magenta", WordKind::Colour, "\x16\x01\x10\x05", 5},
    {"maxed", WordKind::Fixed, "\x17\x6d", 0},
    {"menu", WordKind::Fixed, "\x0f\x52", 0},
    {"menu_cmd", WordKind::MenuCommand, "\x17\x72", 0},
    {"menupath", WordKind::Fixed, "\x17\x4d", 0},
    {"message", WordKind::Fixed, "\x17\x4e\x4d", 0},
    {"mex", WordKind::Fixed, "\x17\x6e", 0},
    {"minutes", WordKind::Fixed, "\x06\x0b", 0},
    {"more", WordKind::Fixed, "\x04", 0},
    {"moreoff", WordKind::Fixed, "\x0b", 0},
    {"moreon", WordKind::Fixed, "\x05", 0},
    {"msg_attr", WordKind::FirstLetter, "\x17\x0d\x42", 0},
    {"msg_carea", WordKind::Fixed, "\x17\x0d\x41", 0},
    {"msg_checkmail", WordKind::Fixed, "\x17\x43", 0},
    {"msg_cmsg", WordKind::Fixed, "\x17\x0d\x4c", 0},
    {"msg_cname", WordKind::Fixed, "\x17\x0d\x4e", 0},
    {"msg_conf", WordKind::Fixed, "\x17\x0d\x61\x43", 0},
    {"msg_darea", WordKind::Fixed, "\x17\x0d\x44", 0},
    {"msg_echo", WordKind::Fixed, "\x17\x0d\x61\x45", 0},
    {"msg_fileattach", WordKind::Fixed, "\x17\x0d\x46", 0},
    {"msg_hmsg", WordKind::Fixed, "\x17\x0d\x48", 0},
    {"msg_local", WordKind::Fixed, "\x17\x0d\x61\x4c", 0},
    {"msg_matrix", WordKind::Fixed, "\x17\x0d\x61\x4d", 0},
    {"msg_next", WordKind::Fixed, "\x17\x0d\x69\x4e", 0},
    {"msg_nomsgs", WordKind::Fixed, "\x17\x0d\x6e\x4d", 0},
    {"msg_nonew", WordKind::Fixed, "\x17\x0d\x6e\x4e", 0},
    {"msg_noread", WordKind::Fixed, "\x17\x0d\x6e\x52", 0},
    {"msg_nummsg", WordKind::Fixed, "\x17\x0d\x23", 0},
    {"msg_prior", WordKind::Fixed, "\x17\x0d\x69\x50", 0},
    {"msg_sarea", WordKind::Fixed, "\x17\x0d\x64", 0},
    {"name", WordKind::Fixed, "\x06\x02", 0},
    {"ne", WordKind::Compare, "", kNe},
    {"netbalance", WordKind::Fixed, "\x17\x0e\x42", 0},
    {"netcredit", WordKind::Fixed, "\x17\x0e\x43", 0},
    {"netdebit", WordKind::Fixed, "\x17\x0e\x44", 0},
    {"netdl", WordKind::Fixed, "\x06\x12", 0},
    {"newfiles", WordKind::Fixed, "\x17\x46", 0},
    {"no_keypress", WordKind::Fixed, "\x17\x47", 0},
    {"nocolor", WordKind::Fixed, "\x0f\x5e", 0},
    {"nocolour", WordKind::Fixed, "\x0f\x5e", 0},
    {"node_avail", WordKind::Fixed, "\x17\x6a\x41", 0},
    {"node_display", WordKind::Fixed, "\x17\x6a\x44", 0},
    {"node_num", WordKind::Fixed, "\x17\x6a\x4e", 0},
    {"node_online", WordKind::Fixed, "\x17\x6a\x4f", 0},
    {"norip", WordKind::Fixed, "\x0f\x48", 0},
    {"nostacked", WordKind::Fixed, "\x17\x53", 0},
    {"notequal", WordKind::Compare, "", kNe},
    {"notkey", WordKind::Fixed, "\x17\x6b\x4e", 0},
    {"notontoday", WordKind::Fixed, "\x17\x51", 0},
    {"novice", WordKind::Fixed, "\x17\x48\x4e", 0},
    {"ofs", WordKind::Fixed, "", 0},
    {"on", WordKind::On, "", 0},
    {"onexit", WordKind::Fixed, "\x0f\x46", 0},
    {"open", WordKind::Fixed, "\x0f\x4f", 0},
    {"os2", WordKind::Fixed, "\x0f\x43", 0},
    {"other", WordKind::Fixed, "\x17\x4e\x4f", 0},
    {"pause", WordKind::Fixed, "\x06\x07", 0},
    {"permanent", WordKind::Fixed, "\x17\x71", 0},
    {"phone", WordKind::Fixed, "\x17\x10", 0},
    {"post", WordKind::Fixed, "\x0f\x50", 0},
    {"priv_abbrev", WordKind::Fixed, "\x17\x70\x61", 0},
    {"priv_desc", WordKind::Fixed, "\x17\x70\x64", 0},
    {"priv_down", WordKind::Fixed, "\x17\x70\x44", 0},
    {"priv_key", WordKind::Fixed, "\x17\x70\x6b", 0},
    {"priv_level", WordKind::Fixed, "\x17\x70\x6c", 0},
    {"priv_up", WordKind::Fixed, "\x17\x70\x55", 0},
    {"quit", WordKind::Fixed, "\x0f\x51", 0},
    {"quote", WordKind::Fixed, "\x06\x01", 0},
    {"ratio", WordKind::Fixed, "\x06\x19", 0},
    {"readln", WordKind::Fixed, "\x0f\x4e", 0},
    {"realname", WordKind::Fixed, "\x17\x12", 0},
    {"red", WordKind::Colour, "\x16\x01\x10\x84", 4},
    {"regular", WordKind::Fixed, "\x17\x48\x52", 0},
    {"remain", WordKind::Fixed, "\x06\x0f", 0},
    {"repeat", WordKind::Fixed, "\x19", 0},
    {"repeatseq", WordKind::Fixed, "\x16\x19", 0},
    {"response", WordKind::Fixed, "\x17\x05", 0},
    {"restore", WordKind::Restore, "", 0},
    {"right", WordKind::Fixed, "\x16\x06", 0},
    {"rip", WordKind::Fixed, "\x0f\x47", 0},
    {"ripdisplay", WordKind::Fixed, "\x17\x76", 0},
    {"riphasfile", WordKind::Fixed, "\x17\x59", 0},
    {"rippath", WordKind::Fixed, "\x17\x55", 0},
    {"ripsend", WordKind::Fixed, "\x17\x56", 0},
    {"save", WordKind::Save, "", 0},
    {"setpriv", WordKind::FirstLetter, "\x17\x73", 0},
    {"sopen", WordKind::Fixed, "\x0f\x6f", 0},
    {"steady", WordKind::Steady, "", 0},
    {"store", WordKind::Fixed, "\x0f\x4d", 0},
    {"string", WordKind::Fixed, "\x25\x73", 0},
    {"subdir", WordKind::Fixed, "\x0f\x44", 0},
    {"sys_name", WordKind::Fixed, "\x17\x03", 0},
    {"syscall", WordKind::Fixed, "\x06\x11", 0},
    {"sysop_name", WordKind::Fixed, "\x17\x04", 0},
    {"sysopbell", WordKind::Fixed, "\x17\x07", 0},
    {"tab", WordKind::Fixed, "\x09", 0},
    {"tag_read", WordKind::Fixed, "\x17\x7a", 0},
    {"tag_write", WordKind::Fixed, "\x17\x5a", 0},
    {"tagged", WordKind::Fixed, "\x17\x5e", 0},
    {"textsize", WordKind::TextSize, "\x17\x67", 0},
    {"time", WordKind::Fixed, "\x06\x14", 0},
    {"timeoff", WordKind::Fixed, "\x06\x10", 0},
    {"top", WordKind::Fixed, "\x0f\x54", 0},
    {"tune", WordKind::Fixed, "\x17\x75", 0},
    {"ul", WordKind::Fixed, "\x06\x17", 0},
    {"unequal", WordKind::Compare, "", kNe},
    {"unsigned", WordKind::Fixed, "\x25\x75", 0},
    {"up", WordKind::Fixed, "\x16\x03", 0},
    {"user", WordKind::Fixed, "\x06\x02", 0},
    {"usercall", WordKind::Fixed, "\x06\x05", 0},
    {"white", WordKind::Colour, "\x16\x01\x10\x8f", 15},
    {"who_is_on", WordKind::Fixed, "\x17\x77", 0},
    {"write", WordKind::Fixed, "\x17\x57", 0},
    {"xpirein", WordKind::Fixed, "\x17\x78", 0},
    {"xtern_chain", WordKind::Fixed, "\x17\x58\x43", 0},
    {"xtern_dos", WordKind::Fixed, "\x17\x58\x44", 0},
    {"xtern_erlvl", WordKind::Fixed, "\x17\x58\x45", 0},
    {"xtern_run", WordKind::Fixed, "\x17\x58\x52", 0},
    {"yellow", WordKind::Colour, "\x16\x01\x10\x8e", 14},
};

struct NamedNumber {
    std::string_view name;
    int number;
};

// "gray" is 7; "lightgray", like "darkgray", is 8.
const NamedNumber kColourNames[] = {
    {"black", 0},     {"blue", 1},      {"green", 2},      {"cyan", 3},       {"red", 4},
    {"magenta", 5},   {"brown", 6},     {"gray", 7},       {"grey", 7},       {"darkgray", 8},
    {"darkgrey", 8},  {"lightgray", 8}, {"lightgrey", 8},  {"lightblue", 9},  {"lightgreen", 10},
    {"lightcyan", 11}, {"lightred", 12}, {"lightmagenta", 13}, {"yellow", 14}, {"white", 15},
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
const CompareForm kCompareForms[] = {
    {"LX", "B", "LX", true},  // gt
    {"BX", "L", "F", false},  // lt
    {"Q", "X", "Q", true},    // eq
    {"X", "Q", "X", true},    // ne
    {"L", "BX", "L", true},   // ge
    {"B", "LX", "B", true},   // le
};

const NamedNumber kCompareActions[] = {
    {"see", 0}, {"show", 0}, {"line", 0}, {"skip", 1}, {"noshow", 1}, {"quit", 2}, {"exit", 2},
};

const NamedNumber kTimeOperators[] = {
    {"gt", 1}, {"above", 1}, {"lt", 2}, {"below", 2}, {"eq", 3}, {"equal", 3}, {"ne", 4},
    {"unequal", 4}, {"notequal", 4}, {"ge", 5}, {"ae", 5}, {"le", 6}, {"be", 6},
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

int ColourNumber(std::string_view name) { return NumberOf(kColourNames, name, -1); }

std::string_view ColourName(int number) {
    for (const NamedNumber& colour : kColourNames)
        if (colour.number == number) return colour.name;
    return "gray";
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

const CompareForm& CompareForms(CompareOp op) { return kCompareForms[op]; }

int CompareAction(std::string_view word) { return NumberOf(kCompareActions, word, -1); }

int TimeOperator(std::string_view word) { return NumberOf(kTimeOperators, word, 0); }

std::string_view TimeOperatorName(int number) {
    for (const NamedNumber& op : kTimeOperators)
        if (op.number == number) return op.name;
    return "?";
}
