#include "mecca/DisplayCodes.h"

#include <algorithm>
#include <unordered_map>

namespace {

using A = CodeArgs;

// Every code the board acts on. Bytes 00, 0E, 11-15, 18 and 1B-FF are plain.
const DisplayCode kDisplayCodes[] = {
    {"\x01", A::None, "enter"},
    {"\x02", A::None, "ckoff"},
    {"\x03", A::None, "ckon"},
    {"\x04", A::None, "more"},
    {"\x05", A::None, "moreon"},
    {"\x07", A::None, "bell"},
    {"\x08", A::None, "bs"},
    {"\x09", A::None, "tab"},
    {"\x0a", A::None, "lf"},
    {"\x0b", A::None, "moreoff"},
    {"\x0c", A::None, "cls"},
    {"\x0d", A::None, "cr"},
    {"\x0d\x0a", A::None, "line end"},
    {"\x19", A::Run, "run"},
    {"\x1a", A::None, "ctrl-z"},
    // Data: 06 c.
    {"\x06", A::Byte, "data"},
    {"\x06\x01", A::None, "quote"},
    {"\x06\x02", A::None, "user"},
    {"\x06\x03", A::None, "city"},
    {"\x06\x04", A::None, "date"},
    {"\x06\x05", A::None, "usercall"},
    {"\x06\x06", A::None, "first"},
    {"\x06\x07", A::None, "pause"},
    {"\x06\x0b", A::None, "minutes"},
    {"\x06\x0c", A::None, "length"},
    {"\x06\x0e", A::None, "hangup"},
    {"\x06\x0f", A::None, "remain"},
    {"\x06\x10", A::None, "timeoff"},
    {"\x06\x11", A::None, "syscall"},
    {"\x06\x12", A::None, "netdl"},
    {"\x06\x14", A::None, "time"},
    {"\x06\x15", A::None, "ansreq"},
    {"\x06\x16", A::None, "ansopt"},
    {"\x06\x17", A::None, "ul"},
    {"\x06\x18", A::None, "dl"},
    {"\x06\x19", A::None, "ratio"},
    // Flow and questionnaire: 0F c.
    {"\x0f", A::Byte, "flow"},
    {"\x0f\x45", A::None, "color"},
    {"\x0f\x5e", A::None, "nocolor"},
    {"\x0f\x65", A::None, "endcolor"},
    {"\x0f\x47", A::None, "rip"},
    {"\x0f\x48", A::None, "norip"},
    {"\x0f\x49", A::None, "endrip"},
    {"\x0f\x46", A::Word, "onexit"},
    {"\x0f\x51", A::None, "quit"},
    {"\x0f\x53", A::Word, "display"},
    {"\x0f\x54", A::None, "top"},
    {"\x0f\x56", A::Word, "goto"},
    {"\x0f\x52", A::Word, "menu"},
    {"\x0f\x55", A::Byte, "choice"},
    {"\x0f\x4e", A::Word, "readln"},
    {"\x0f\x4d", A::Word, "store"},
    {"\x0f\x4f", A::Word, "open"},
    {"\x0f\x6f", A::Word, "sopen"},
    {"\x0f\x50", A::None, "post"},
    {"\x0f\x44", A::Word, "subdir"},
    {"\x0f\x43", A::Line, "dos"},
    {"\x0f\x4c", A::None, "language"},
    // Privilege tests: 10 c; any other c is a file test on that byte.
    {"\x10", A::Byte, "file test"},
    {"\x10\x4c", A::Byte, "level at least"},
    {"\x10\x42", A::Byte, "level at most"},
    {"\x10\x51", A::Byte, "level or key equal"},
    {"\x10\x58", A::Byte, "level or key not equal"},
    {"\x10\x46", A::Byte, "level at least, else the rest of the file"},
    {"\x10\x61", A::Word, "acs"},
    {"\x10\x66", A::Word, "acsfile"},
    // AVATAR: 16 c.
    {"\x16", A::Byte, "avatar"},
    {"\x16\x01", A::Colour, "colour"},
    {"\x16\x02", A::None, "blink"},
    {"\x16\x03", A::None, "up"},
    {"\x16\x04", A::None, "down"},
    {"\x16\x05", A::None, "left"},
    {"\x16\x06", A::None, "right"},
    {"\x16\x07", A::None, "cleol"},
    {"\x16\x08", A::TwoBytes, "locate"},
    {"\x16\x0f", A::None, "cleos"},
    {"\x16\x19", A::RepeatPattern, "repeatseq"},
    {"\x16\x0c", A::ThreeBytes, "clear area"},
    {"\x16\x0d", A::FourBytes, "fill area"},
    // Board codes: 17 c.
    {"\x17", A::Byte, "board"},
    // Families whose last letter says what: an unknown letter is read and does nothing.
    {"\x17\x06", A::Byte, "file area"},
    {"\x17\x0d", A::Byte, "message area"},
    {"\x17\x0d\x61", A::Byte, "message area kind"},
    {"\x17\x0d\x69", A::Byte, "message reading"},
    {"\x17\x0d\x6e", A::Byte, "message count"},
    {"\x17\x0e", A::Byte, "net"},
    {"\x17\x48", A::Byte, "help level"},
    {"\x17\x49", A::Byte, "local or remote"},
    {"\x17\x58", A::Byte, "external program"},
    {"\x17\x63", A::Byte, "chat"},
    {"\x17\x6a", A::Byte, "node"},
    {"\x17\x6b", A::Byte, "keys"},
    {"\x17\x6c", A::Byte, "area list"},
    {"\x17\x70", A::Byte, "privilege"},
    {"\x17\x79", A::Byte, "expiry"},
    {"\x17\x01", A::None, "lastcall"},
    {"\x17\x02", A::Byte, "baud below"},
    {"\x17\x03", A::None, "sys_name"},
    {"\x17\x04", A::None, "sysop_name"},
    {"\x17\x05", A::None, "response"},
    {"\x17\x06\x41", A::None, "file_carea"},
    {"\x17\x06\x4e", A::None, "file_cname"},
    {"\x17\x06\x44", A::None, "file_darea"},
    {"\x17\x06\x64", A::None, "file_sarea"},
    {"\x17\x07", A::None, "sysopbell"},
    {"\x17\x0b", A::None, "lastuser"},
    {"\x17\x0d\x41", A::None, "msg_carea"},
    {"\x17\x0d\x4e", A::None, "msg_cname"},
    {"\x17\x0d\x44", A::None, "msg_darea"},
    {"\x17\x0d\x64", A::None, "msg_sarea"},
    {"\x17\x0d\x4c", A::None, "msg_cmsg"},
    {"\x17\x0d\x48", A::None, "msg_hmsg"},
    {"\x17\x0d\x23", A::None, "msg_nummsg"},
    {"\x17\x0d\x45", A::None, "full-screen editor"},
    {"\x17\x0d\x52", A::None, "iffsr (full-screen reader)"},
    {"\x17\x0d\x42", A::Byte, "msg_attr"},
    {"\x17\x0d\x6e\x4e", A::None, "msg_nonew"},
    {"\x17\x0d\x6e\x52", A::None, "msg_noread"},
    {"\x17\x0d\x6e\x4d", A::None, "msg_nomsgs"},
    {"\x17\x0d\x69\x4e", A::None, "msg_next"},
    {"\x17\x0d\x69\x50", A::None, "msg_prior"},
    {"\x17\x0d\x61\x4c", A::None, "msg_local"},
    {"\x17\x0d\x61\x45", A::None, "msg_echo"},
    {"\x17\x0d\x61\x4d", A::None, "msg_matrix"},
    {"\x17\x0d\x61\x43", A::None, "msg_conf"},
    {"\x17\x0d\x46", A::None, "msg_fileattach"},
    {"\x17\x0e\x43", A::None, "netcredit"},
    {"\x17\x0e\x44", A::None, "netdebit"},
    {"\x17\x0e\x42", A::None, "netbalance"},
    {"\x17\x10", A::None, "phone"},
    {"\x17\x12", A::None, "realname"},
    {"\x17\x38", A::None, "col80"},
    {"\x17\x5e", A::None, "tagged"},
    {"\x17\x62", A::Word, "iftask"},
    {"\x17\x42", A::Word, "iflang"},
    {"\x17\x63\x41", A::None, "chat_avail"},
    {"\x17\x63\x4e", A::None, "chat_notavail"},
    {"\x17\x64", A::None, "ibmchars"},
    {"\x17\x65", A::Word, "ifentered"},
    {"\x17\x66", A::Word, "filenew"},
    {"\x17\x47", A::None, "no_keypress"},
    {"\x17\x68", A::None, "hotkeys"},
    {"\x17\x48\x4e", A::None, "novice"},
    {"\x17\x48\x52", A::None, "regular"},
    {"\x17\x48\x45", A::None, "expert"},
    {"\x17\x48\x48", A::None, "hotflash"},
    {"\x17\x69", A::Word, "ifexist"},
    {"\x17\x49\x4c", A::None, "islocal"},
    {"\x17\x49\x52", A::None, "isremote"},
    {"\x17\x6a\x4e", A::None, "node_num"},
    {"\x17\x6a\x4f", A::Word, "node_online"},
    {"\x17\x6a\x41", A::Word, "node_avail"},
    {"\x17\x6a\x44", A::Line, "node_display"},
    {"\x17\x6b\x49", A::Word, "ifkey"},
    {"\x17\x6b\x4e", A::Word, "ifnotkey"},
    {"\x17\x6b\x4f", A::Word, "keyon"},
    {"\x17\x6b\x46", A::Word, "keyoff"},
    {"\x17\x6d", A::None, "maxed"},
    {"\x17\x71", A::None, "permanent"},
    {"\x17\x51", A::None, "notontoday"},
    {"\x17\x52", A::Word, "incity"},
    {"\x17\x53", A::None, "nostacked"},
    {"\x17\x74", A::ThreeBytes, "iftime"},
    {"\x17\x78", A::Word, "xpirein"},
    {"\x17\x59", A::Word, "riphasfile"},
    {"\x17\x70\x61", A::None, "priv_abbrev"},
    {"\x17\x70\x64", A::None, "priv_desc"},
    {"\x17\x70\x6b", A::None, "priv_key"},
    {"\x17\x70\x6c", A::None, "priv_level"},
    {"\x17\x70\x55", A::None, "priv_up"},
    {"\x17\x70\x44", A::None, "priv_down"},
    {"\x17\x79\x44", A::None, "expiry_date"},
    {"\x17\x79\x54", A::None, "expiry_time"},
    {"\x17\x45", A::None, "exit"},
    {"\x17\x4c", A::Word, "link"},
    {"\x17\x41", A::Line, "log"},
    {"\x17\x57", A::Line, "write"},
    {"\x17\x6e", A::Line, "mex"},
    {"\x17\x61", A::Line, "apb"},
    {"\x17\x50", A::Line, "key_poke"},
    {"\x17\x56", A::Line, "ripsend"},
    {"\x17\x76", A::Line, "ripdisplay"},
    {"\x17\x58\x43", A::Line, "xtern_chain"},
    {"\x17\x58\x44", A::Line, "xtern_dos"},
    {"\x17\x58\x45", A::Line, "xtern_erlvl"},
    {"\x17\x58\x52", A::Line, "xtern_run"},
    {"\x17\x72", A::TwoThenLine, "menu_cmd"},
    {"\x17\x44", A::Word, "delete"},
    {"\x17\x4a", A::Word, "download"},
    {"\x17\x4d", A::Word, "menupath"},
    {"\x17\x55", A::Word, "rippath"},
    {"\x17\x75", A::Word, "tune"},
    {"\x17\x5a", A::Word, "tag_write"},
    {"\x17\x7a", A::Word, "tag_read"},
    {"\x17\x73", A::Byte, "setpriv"},
    {"\x17\x54", A::Byte, "key toggle"},
    {"\x17\x67", A::TwoBytes, "textsize"},
    {"\x17\x43", A::None, "msg_checkmail"},
    {"\x17\x46", A::None, "newfiles"},
    {"\x17\x4b", A::None, "leave_comment"},
    {"\x17\x6c\x46", A::None, "alist_file"},
    {"\x17\x6c\x4d", A::None, "alist_msg"},
    {"\x17\x77", A::None, "who_is_on"},
    {"\x17\x4f", A::None, "clear_stacked"},
};

}  // namespace

const DisplayCode* FindDisplayCode(std::string_view bytes) {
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
