#include "board/Player.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "board/Board.h"
#include "board/BoardIo.h"
#include "base/Cp437.h"
#include "host/DosPath.h"
#include "host/Files.h"
#include "mecca/Listing.h"

namespace board {

int Next(Board& b, FileRun& r) {
    if (b.stopped || r.pos >= r.file->compiled.bytes.size()) return -1;
    if (++b.read > b.options.readLimit) {
        Stop(b, "the display ends after " + std::to_string(b.options.readLimit) + " bytes read (a [goto] or [top] loop?)");
        return -1;
    }
    r.readTo = r.pos + 1;
    return uint8_t(r.file->compiled.bytes[r.pos++]);
}

int Peek(const FileRun& r) { return r.pos < r.file->compiled.bytes.size() ? uint8_t(r.file->compiled.bytes[r.pos]) : -1; }

// Drops everything up to and including the next CR LF (no line end shown);
// without one, the rest of the file.
void SkipLine(Board& b, FileRun& r) {
    for (int c = Next(b, r); c >= 0; c = Next(b, r))
        if (c == '\r' && Peek(r) == '\n') {
            Next(b, r);
            return;
        }
}

void SkipFile(FileRun& r) { r.pos = r.file->compiled.bytes.size(); }

namespace {

// Bytes up to the first of 20 or less, which is eaten (a CR with its LF);
// runs inside are expanded, and one of such a byte ends the word.
// With endsAtLineEnd (the word of [xpirein], read as the board reads a
// line) the word also ends at the first 0A read, a run's byte or count too.
// The byte and count of a 19 run inside an argument; false where the
// argument ends in it: the file's end, or (endsAtLineEnd) the first 0A read.
bool RunInArgument(Board& b, FileRun& r, bool endsAtLineEnd, int& ch, int& n) {
    ch = Next(b, r);
    if (ch < 0 || (endsAtLineEnd && ch == '\n')) return false;
    n = Next(b, r);
    return n >= 0 && !(endsAtLineEnd && n == '\n');
}

std::string ReadWord(Board& b, FileRun& r, bool endsAtLineEnd = false) {
    std::string word;
    for (int c = Next(b, r); c >= 0; c = Next(b, r)) {
        if (c == RunByte()) {
            int ch, n;
            if (!RunInArgument(b, r, endsAtLineEnd, ch, n)) break;
            word.append(size_t(n), char(ch));
            if (ch <= 0x20) break;
            continue;
        }
        if (c <= 0x20) {
            if (c == '\r' && Peek(r) == '\n') Next(b, r);
            break;
        }
        word += char(c);
    }
    while (!word.empty() && word.back() == ' ') word.pop_back();
    return word;
}

// Bytes up to and including the next LF, at most limit of them (a packed
// run counts as its three); runs expanded, blanks trimmed.
std::string ReadLine(Board& b, FileRun& r, size_t limit) {
    std::string line;
    for (size_t used = 0; used < limit && Peek(r) >= 0; ++used) {
        const int c = Next(b, r);
        if (c < 0 || c == '\n') break;
        if (c == RunByte()) {  // the line ends at the first 0A read, a run's byte or count too
            int ch, n;
            const bool whole = RunInArgument(b, r, true, ch, n);
            used += 2;
            if (!whole) break;
            line.append(size_t(n), char(ch));
        } else if (c != '\r') {
            line += char(c);
        }
    }
    const size_t first = line.find_first_not_of(' '), last = line.find_last_not_of(' ');
    return first == std::string::npos ? "" : line.substr(first, last - first + 1);
}

// Skips to the code that ends a section (0F e, 0F I); without one, the
// rest of the file.
void SkipTo(Board& b, FileRun& r, Op end) {
    const std::string_view code = DisplayCodeOf(end).bytes;
    for (int c = Next(b, r); c >= 0; c = Next(b, r))
        if (c == uint8_t(code[0]) && Peek(r) == uint8_t(code[1])) {
            Next(b, r);
            return;
        }
}

End PlayDisplayOf(Board& b, DisplayState& st, const DisplayFile& first);

// A file found only by ignoring letter case, as the board on DOS and OS/2
// finds it: the board on Linux opens the name as it is written.
void NoteFoldedCase(Board& b, const std::string& named, const DisplayFile& found) {
    if (found.caseFolded)
        Note(b, named + " is " + found.hostPath + " only when letter case is ignored: the board on a case-sensitive "
                "system would not find it");
}

End Link(Board& b, const DisplayState& st, const FileRun& r, const std::string& name) {
    if (b.openDisplays >= kLinkLimit) return End::Going;  // nested too deep: nothing shown, as on the board
    DisplayFile linked;
    const NameFound found = FindDisplayFile(name, b.options.root, FolderOf(r.file->hostPath), linked, b.options.tty);
    if (found == NameFound::OutsideRoot) {
        Stop(b, "the display ends: [link]" + name + " in " + r.file->name + " leaves the board's folder");
        return End::Stop;
    }
    if (found == NameFound::Missing) {
        Note(b, "[link]" + name + " in " + r.file->name + ": no such file; nothing shown, the file goes on");
        return End::Going;
    }
    NoteFoldedCase(b, "[link]" + name + " in " + r.file->name, linked);
    b.result.folders.push_back(FolderOf(linked.hostPath));
    DisplayState inner = st;
    inner.answersRequired = false;
    inner.onExit.clear();
    inner.handledSinceOnExit = false;
    const End end = PlayDisplayOf(b, inner, linked);
    return end == End::ExitAll || end == End::Stop ? end : End::Going;
}

// What needs board data the preview does not have: nothing, and a note.
void NotShown(Board& b, const std::string& what) { Note(b, what + " needs the board itself: nothing shown"); }

End DataCode(Board& b, DisplayState& st, Op op) {
    std::string text;
    if (CallerText(b.caller, op, text)) {
        SendText(b, text);
        return End::Going;
    }
    switch (op) {
    case Op::Quote: NotShown(b, "the quote file (06 01)"); break;  // no quote, and the line end after it is kept
    case Op::Pause:
        if (b.options.interactive) {
            BoardSync(b.screen);
            ShowAndPause(b.screen.console);
        }
        break;
    case Op::Hangup: Stop(b, "the display ends: [hangup]"); return End::Stop;
    case Op::Ansreq: case Op::Ansopt: st.answersRequired = op == Op::Ansreq; break;
    default: break;
    }
    return End::Going;
}

End FlowCode(Board& b, DisplayState& st, FileRun& r, Op op, const std::string& arg, int byte) {
    switch (op) {
    case Op::Nocolor:  // a colour section is for colour callers, the other for TTY ones
        if (!b.options.tty) SkipTo(b, r, Op::Endcolor);
        break;
    case Op::Color:
        if (b.options.tty) SkipTo(b, r, Op::Endcolor);
        break;
    case Op::Rip: SkipTo(b, r, Op::Endrip); break;
    case Op::Onexit: st.onExit = arg; break;
    case Op::Quit: return End::Quit;
    case Op::Display:  // this file ends: the file named takes its place
        if (st.handledSinceOnExit) st.onExit.clear();
        r.next = arg;
        return End::Display;
    case Op::Top:
    case Op::Goto:
        // With no label digits the board's offset is never set: the file goes on.
        if (op == Op::Goto && (arg.empty() || !std::isdigit(uint8_t(arg[0])))) break;
        r.skipNextLf = false;
        r.pos = op == Op::Top ? 0 : size_t(std::atol(arg.substr(0, kMeccaLabelDigits).c_str()));
        break;
    case Op::Menu: return Menu(b, st, arg);
    case Op::Choice:
        if (b.lastMenuAnswer != std::string(1, char(std::toupper(byte)))) SkipLine(b, r);
        break;
    case Op::Readln: return ReadAnswer(b, st);
    case Op::Dos: NotShown(b, "[dos] (0F 43): an outside program"); break;
    case Op::Language: NotShown(b, "[language] (0F 4C): the language menu"); break;
    default: break;
    }
    return End::Going;
}

End BoardCode(Board& b, DisplayState& st, FileRun& r, const DisplayCode& code, const std::string& bytes,
              const std::string& arg) {
    std::string text;
    if (CallerText(b.caller, code.op, text)) {
        SendText(b, text);
        return End::Going;
    }
    const std::string shown = "[" + std::string(code.name) + "]";
    switch (code.op) {
    case Op::Exit: return End::ExitAll;
    case Op::Link: return Link(b, st, r, arg);
    case Op::Setpriv:  // a letter of no class: the board logs it and keeps the level
        if (IsClassLetter(bytes.back())) b.caller.privilege = char(std::toupper(uint8_t(bytes.back())));
        break;
    case Op::Textsize: {  // each size on its own: one out of range is the caller's
        const int columns = uint8_t(bytes[2]), rows = uint8_t(bytes[3]);
        b.width = columns >= 20 && columns <= 132 ? columns : b.options.width;
        b.length = rows >= 1 && rows <= 200 ? rows : b.options.length;
        break;
    }
    case Op::PrivUp:
    case Op::PrivDown: b.caller.privilege = NeighbourClass(b.caller.privilege, code.op == Op::PrivUp ? 1 : -1); break;
    case Op::KeyToggle: {
        const char key = bytes.back();
        if (KeyOn(b, key)) b.caller.keys.erase(b.caller.keys.find(key), 1);
        else b.caller.keys += key;
        break;
    }
    case Op::Keyon:
    case Op::Keyoff:
        for (const char key : arg) {
            const char k = char(std::toupper(uint8_t(key)));
            if (!IsCallerKey(k)) continue;
            if (code.op == Op::Keyon && !KeyOn(b, k)) b.caller.keys += k;
            if (code.op == Op::Keyoff && KeyOn(b, k)) b.caller.keys.erase(b.caller.keys.find(k), 1);
        }
        break;
    case Op::Mex: NotShown(b, "[mex] (17 6E): a MEX program"); break;
    case Op::Tune: NotShown(b, "[tune] (17 75): a tune"); break;
    case Op::XternChain: case Op::XternDos: case Op::XternErlvl: case Op::XternRun:
        NotShown(b, shown + ": an outside program");
        break;
    case Op::MsgCheckmail: case Op::Newfiles: case Op::LeaveComment: case Op::AlistFile: case Op::AlistMsg:
    case Op::WhoIsOn: case Op::AreaList:
        NotShown(b, shown + ": a board feature");
        break;
    default:
        if (BoardTestSkips(b, r, code.op, arg, bytes)) SkipLine(b, r);
        break;
    }
    return End::Going;
}

// An AVATAR code right after an ESC: the output stage sends the byte after
// an ESC raw, so the code is not read as one; its bytes go out as they are.
End AfterEscape(Board& b, FileRun& r) {
    std::string code(DisplayCodeOf(Op::Avatar).bytes), reading = code;  // reading: without the 16 09s
    for (size_t need; (need = PendingLength(reading)) == 0 || reading.size() < need;) {
        const int c = Next(b, r);
        if (c < 0) break;
        code += char(c);
        AddToPending(reading, uint8_t(c));
    }
    Note(b, "an AVATAR code (" + HexBytes(code) + ") right after an ESC: the board sends its bytes as they are");
    b.tracedMeaning = "sent as they are: the byte after an ESC is not read as a code";
    for (const char ch : code) SendPlain(b, uint8_t(ch));
    return End::Going;
}

// The arguments of a code, read from the file as the board reads them:
// bytes that follow its code bytes, or a word or a line (at most the code's
// line limit; the rest of a longer line is read as ordinary display bytes).
// False when the file ends inside them: fixed bytes missing read as 0.
bool ReadArguments(Board& b, FileRun& r, const DisplayCode& code, std::string& bytes, std::string& arg) {
    bool whole = true;
    const auto take = [&](int fill) {
        const int c = Next(b, r);
        whole = whole && c >= 0;
        bytes += char(c < 0 ? fill : c);
        return c;
    };
    switch (code.args) {
    case CodeArgs::Byte: take(0); break;
    case CodeArgs::ByteThenWord:
        take(0);
        arg = ReadWord(b, r);
        break;
    case CodeArgs::TwoBytes: case CodeArgs::Run: case CodeArgs::ThreeBytes: case CodeArgs::FourBytes:
        for (size_t i = 0; i < FixedArgumentLength(code, ""); ++i) take(0);
        break;
    case CodeArgs::Colour:
        if (take(0) == kColourEscape && whole) {
            const int c = Next(b, r);  // the board reads a missing second byte as -1: 7F, bit 7 cleared
            bytes += char(c < 0 ? 0xFF : c);
        }
        break;
    case CodeArgs::RepeatPattern: {  // len, the pattern, the count; what len has past 24 comes after the count
        const int length = take(0);
        if (!whole) break;
        for (int i = 0; i < std::min(length, int(kRepeatPatternLimit)); ++i) take(0xFF);
        take(0);
        for (int i = int(kRepeatPatternLimit); i < length && whole; ++i)
            if (const int c = Next(b, r); c >= 0) bytes += char(c);
        break;
    }
    case CodeArgs::Word: arg = ReadWord(b, r); break;
    case CodeArgs::WordInLine: arg = ReadWord(b, r, true); break;
    case CodeArgs::Line: arg = ReadLine(b, r, LineLimitOf(code)); break;
    case CodeArgs::TwoThenLine:
        take(0), take(0);
        arg = ReadLine(b, r, LineLimitOf(code));
        break;
    case CodeArgs::None: case CodeArgs::NextCode: case CodeArgs::FiveCodes: break;
    }
    return whole;
}

End PlayOperation(Board& b, DisplayState& st, FileRun& r, const DisplayCode& code, const std::string& bytes,
                  const std::string& arg);

// How deep the board reads AVATAR codes inside 16 0A/0B codes.
constexpr int kAvatarNesting = 8;

}  // namespace

// An AVATAR code whose byte after the 16 comes from the file on its own:
// after 16 09 or 16 0E (nothing sent, however many there are), or as one
// of the five after 16 0A or 16 0B. Nine deep, a code is swallowed.
End PlayAvatarByte(Board& b, DisplayState& st, FileRun& r, int c) {
    const char avatar = char(AvatarByte());
    const DisplayCode* code = nullptr;
    for (; c >= 0; c = Next(b, r)) {
        const char pair[2] = {avatar, char(c)};
        code = FindDisplayCode(std::string_view(pair, 2));
        if (code->args != CodeArgs::NextCode) break;
    }
    if (c < 0 || b.avatarDepth > kAvatarNesting) return End::Going;
    std::string bytes{avatar, char(c)}, arg;
    // A byte no row names (16 and a byte alone) is the argument of 16 itself.
    if (bytes.size() == code->bytes.size() && !ReadArguments(b, r, *code, bytes, arg)) return End::Going;
    return PlayOperation(b, st, r, *code, bytes, arg);
}

namespace {

// 16 0A or 16 0B: each of the next five bytes is read as another AVATAR code.
End FiveAvatarCodes(Board& b, DisplayState& st, FileRun& r) {
    ++b.avatarDepth;
    for (int i = 0; i < 5 && !b.stopped; ++i) {
        const int another = Next(b, r);
        if (another < 0) break;
        PlayAvatarByte(b, st, r, another);
    }
    --b.avatarDepth;
    return End::Going;
}

// The one dispatch over the board's operations: every operation of the code
// table has its case here (and no default), so a new one does not build
// until the player knows what the board does with it.
End PlayOperation(Board& b, DisplayState& st, FileRun& r, const DisplayCode& code, const std::string& bytes,
                  const std::string& arg) {
    switch (code.op) {
    // Control bytes.
    case Op::Enter: PressEnter(b, st, r); return End::Going;
    case Op::Ckoff: case Op::Ckon: case Op::Cr: case Op::CtrlZ: return End::Going;  // nothing shown
    case Op::More: return More(b, st);
    case Op::Moreon: case Op::Moreoff: st.moreOn = code.op == Op::Moreon; return End::Going;
    case Op::Bell: Send(b, '\a'); return End::Going;
    case Op::Bs: SendByte(b, '\b'); return End::Going;
    case Op::Tab: SendTab(b); return End::Going;
    case Op::Lf: case Op::LineEnd:  // the CR of a CR LF is ignored, as alone
        if (r.skipNextLf) r.skipNextLf = false;
        else SendLineEnd(b);
        return End::Going;
    case Op::Cls:
        r.skipNextLf = false;
        ClearScreen(b);
        return End::Going;
    case Op::Run:
        for (int i = 0; i < uint8_t(bytes[2]) && !b.stopped; ++i) SendByte(b, uint8_t(bytes[1]));
        return End::Going;
    // Data: 06 c.
    case Op::Data: case Op::Quote: case Op::User: case Op::City: case Op::Date: case Op::Usercall: case Op::First:
    case Op::Pause: case Op::Minutes: case Op::Length: case Op::Hangup: case Op::Remain: case Op::Timeoff:
    case Op::Syscall: case Op::Netdl: case Op::Time: case Op::Ansreq: case Op::Ansopt: case Op::Ul: case Op::Dl:
    case Op::Ratio:
        return DataCode(b, st, code.op);
    // Flow and questionnaire: 0F c.
    case Op::Flow: case Op::Color: case Op::Nocolor: case Op::Endcolor: case Op::Rip: case Op::Norip: case Op::Endrip:
    case Op::Onexit: case Op::Quit: case Op::Display: case Op::Top: case Op::Goto: case Op::Menu: case Op::Choice:
    case Op::Readln: case Op::Store: case Op::Open: case Op::Sopen: case Op::Post: case Op::Subdir: case Op::Dos:
    case Op::Language:
        return FlowCode(b, st, r, code.op, arg, bytes.size() > 2 ? uint8_t(bytes[2]) : 0);
    // Privilege tests: 10 c.
    case Op::FileTest: case Op::LevelAtLeast: case Op::LevelAtMost: case Op::LevelOrKeyEqual:
    case Op::LevelOrKeyNotEqual: case Op::LevelAtLeastElseFile: case Op::Acs: case Op::Acsfile:
        Privilege(b, code, r, bytes.size() > code.bytes.size() ? uint8_t(bytes.back()) : 0, arg);
        return End::Going;
    // AVATAR: 16 c, its arguments read as the output stage reads them.
    case Op::Avatar: return End::Going;  // swallowed
    case Op::Colour: SetAttribute(b, bytes.size() > 3 ? uint8_t(bytes[3]) & 0x7F : uint8_t(bytes[2])); return End::Going;
    case Op::Blink: AvatarBlink(b); return End::Going;
    case Op::Up: AvatarMove(b, -1, 0); return End::Going;
    case Op::Down: AvatarMove(b, 1, 0); return End::Going;
    case Op::Left: AvatarMove(b, 0, -1); return End::Going;
    case Op::Right: AvatarMove(b, 0, 1); return End::Going;
    case Op::Cleol: AvatarEraseLine(b); return End::Going;
    case Op::Locate: AvatarLocate(b, uint8_t(bytes[2]), uint8_t(bytes[3])); return End::Going;
    case Op::Cleos: AvatarEraseScreen(b); return End::Going;
    case Op::Repeatseq: AvatarRepeat(b, std::string_view(bytes).substr(2)); return End::Going;
    case Op::ClearArea: case Op::FillArea: AvatarArea(b, code.op, std::string_view(bytes).substr(2)); return End::Going;
    case Op::InsertMode: case Op::DeleteChar: return PlayAvatarByte(b, st, r, Next(b, r));
    case Op::ScrollUp: case Op::ScrollDown: return FiveAvatarCodes(b, st, r);
    // The board's own: 17 c.
    case Op::Board: case Op::FileArea: case Op::MessageArea: case Op::MessageAreaKind: case Op::MessageReading:
    case Op::MessageCount: case Op::Net: case Op::HelpLevel: case Op::LocalOrRemote: case Op::ExternalProgram:
    case Op::Chat: case Op::Node: case Op::Keys: case Op::AreaList: case Op::Privilege: case Op::Expiry:
    case Op::Lastcall: case Op::BaudBelow: case Op::SysName: case Op::SysopName: case Op::Response: case Op::FileCarea:
    case Op::FileCname: case Op::FileDarea: case Op::FileSarea: case Op::Sysopbell: case Op::Lastuser:
    case Op::MsgCarea: case Op::MsgCname: case Op::MsgDarea: case Op::MsgSarea: case Op::MsgCmsg: case Op::MsgHmsg:
    case Op::MsgNummsg: case Op::FullScreenEditor: case Op::Iffsr: case Op::MsgAttr: case Op::MsgNonew:
    case Op::MsgNoread: case Op::MsgNomsgs: case Op::MsgNext: case Op::MsgPrior: case Op::MsgLocal: case Op::MsgEcho:
    case Op::MsgMatrix: case Op::MsgConf: case Op::MsgFileattach: case Op::Netcredit: case Op::Netdebit:
    case Op::Netbalance: case Op::Phone: case Op::Realname: case Op::Col80: case Op::Tagged: case Op::Iftask:
    case Op::Iflang: case Op::ChatAvail: case Op::ChatNotavail: case Op::Ibmchars: case Op::Ifentered:
    case Op::Filenew: case Op::NoKeypress: case Op::Hotkeys: case Op::Novice: case Op::Regular: case Op::Expert:
    case Op::Hotflash: case Op::Ifexist: case Op::Islocal: case Op::Isremote: case Op::NodeNum: case Op::NodeOnline:
    case Op::NodeAvail: case Op::NodeDisplay: case Op::Ifkey: case Op::Ifnotkey: case Op::Keyon: case Op::Keyoff:
    case Op::Maxed: case Op::Permanent: case Op::Notontoday: case Op::Incity: case Op::Nostacked: case Op::Iftime:
    case Op::Xpirein: case Op::Riphasfile: case Op::PrivAbbrev: case Op::PrivDesc: case Op::PrivKey:
    case Op::PrivLevel: case Op::PrivUp: case Op::PrivDown: case Op::ExpiryDate: case Op::ExpiryTime: case Op::Exit:
    case Op::Link: case Op::Log: case Op::Write: case Op::Mex: case Op::Apb: case Op::KeyPoke: case Op::Ripsend:
    case Op::Ripdisplay: case Op::XternChain: case Op::XternDos: case Op::XternErlvl: case Op::XternRun:
    case Op::MenuCmd: case Op::Delete: case Op::Download: case Op::Menupath: case Op::Rippath: case Op::Tune:
    case Op::TagWrite: case Op::TagRead: case Op::Setpriv: case Op::KeyToggle: case Op::Textsize:
    case Op::MsgCheckmail: case Op::Newfiles: case Op::LeaveComment: case Op::AlistFile: case Op::AlistMsg:
    case Op::WhoIsOn: case Op::ClearStacked:
        return BoardCode(b, st, r, code, bytes, arg);
    }
    return End::Going;
}

// A byte that starts a code: the code found in the table by its bytes, its
// arguments read as the board reads them, then played by its operation.
End PlayCode(Board& b, DisplayState& st, FileRun& r, int byte) {
    if (uint8_t(byte) == AvatarByte() && b.out.escape == OutputStage::Escape::Started) return AfterEscape(b, r);
    const std::string& all = r.file->compiled.bytes;
    const std::string ahead = std::string(1, char(byte)) + all.substr(r.pos, std::min<size_t>(3, all.size() - r.pos));
    const DisplayCode* code = FindDisplayCode(ahead);
    if (!code) return End::Going;
    std::string bytes(1, char(byte)), arg;
    for (size_t i = 1; i < code->bytes.size(); ++i) bytes += char(Next(b, r));
    // An AVATAR code the file ends inside does nothing; any other plays
    // with the bytes it lacks as 0.
    if (!ReadArguments(b, r, *code, bytes, arg) && uint8_t(bytes[0]) == AvatarByte()) return End::Going;
    if (b.stopped) return End::Stop;
    return PlayOperation(b, st, r, *code, bytes, arg);
}

End PlayByte(Board& b, DisplayState& st, FileRun& r, int byte) {
    if (StartsDisplayCode(uint8_t(byte))) return PlayCode(b, st, r, byte);
    if (byte < 0x1B) SendGlyph(b, uint8_t(byte));  // 00, 0E, 11-15, 18: plain, one column
    else SendByte(b, uint8_t(byte));
    return End::Going;
}

// A byte the board shows as it is: no code starts with it (in a raw file
// only AVATAR codes and runs act).
bool PlainByte(int byte, bool raw) {
    if (raw) return byte != AvatarByte() && byte != RunByte();
    return !StartsDisplayCode(uint8_t(byte));
}

// One file to its end; r.next gets what [display] names.
End PlayFileBytes(Board& b, DisplayState& st, FileRun& r) {
    b.fileName = r.file->name;
    for (;;) {
        const size_t start = r.pos;
        const int byte = Next(b, r);
        if (byte < 0) break;
        b.playing = r.file;
        b.codeAt = start;
        End end = End::Going;
        if (r.file->raw) {  // every byte to the output stage, where 16 and 19 still act
            if (byte == AvatarByte() || byte == RunByte()) end = PlayByte(b, st, r, byte);
            else SendByte(b, uint8_t(byte));
        } else {
            const std::string_view onExitCode = DisplayCodeOf(Op::Onexit).bytes;
            const bool onExit = byte == uint8_t(onExitCode[0]) && Peek(r) == uint8_t(onExitCode[1]);
            end = PlayByte(b, st, r, byte);
            st.handledSinceOnExit = !onExit;
        }
        b.playing = r.file;  // a [link] played a file of its own meanwhile
        b.codeAt = start;
        if (end == End::Going && !b.stopped) end = MoreCheck(b, st);
        if (b.options.trace) Trace(b, r, start, PlainByte(byte, r.file->raw));
        if (b.stopped) return End::Stop;
        if (end != End::Going) return end;
    }
    return b.stopped ? End::Stop : End::Done;
}

End PlayFile(Board& b, DisplayState& st, FileRun& r) {
    const End end = PlayFileBytes(b, st, r);
    if (b.options.trace) FlushTrace(b);  // the file goes when its display hands over
    return end;
}

// A display: its first file and those it hands over to by [display] and
// on-exit. Returns Done, ExitAll or Stop.
End PlayDisplayOf(Board& b, DisplayState& st, const DisplayFile& first) {
    ++b.openDisplays;
    DisplayFile current = first;
    End end = End::Done;
    for (int handedOver = 0;; ++handedOver) {
        FileRun r(&current);
        end = PlayFile(b, st, r);
        std::string name;
        if (end == End::Display) {
            name = r.next;  // an on-exit file set before it, and kept, still follows
        } else if ((end == End::Done || end == End::Quit) && !st.onExit.empty()) {
            name = st.onExit;
            st.onExit.clear();
        } else {
            break;
        }
        st.handledSinceOnExit = false;
        if (handedOver + 1 > kHandOverLimit) {
            Note(b, "the display ends: a 17th file (" + name + ") would be handed over; on the board it would loop for ever");
            end = End::Done;
            break;
        }
        DisplayFile next;
        const NameFound found = FindDisplayFile(name, b.options.root, FolderOf(current.hostPath), next, b.options.tty);
        if (found == NameFound::OutsideRoot) {
            Stop(b, "the display ends: " + name + " (named in " + current.name + ") leaves the board's folder");
            end = End::Stop;
            break;
        }
        if (found == NameFound::Missing) {
            Note(b, "the display ends: " + name + " (named in " + current.name + ") does not exist");
            end = End::Done;
            break;
        }
        NoteFoldedCase(b, name + " (named in " + current.name + ")", next);
        b.result.folders.push_back(FolderOf(next.hostPath));
        current = std::move(next);
    }
    --b.openDisplays;
    return end == End::ExitAll || end == End::Stop ? end : End::Done;
}

}  // namespace

void FlushTrace(Board& b) {
    TraceUnit& u = b.traced;
    if (!u.file) return;
    if (u.file != b.tracedFile) std::fprintf(b.options.trace, "== %s\n", PrintableText(u.file->name).c_str());
    b.tracedFile = u.file;
    const std::string_view unit = std::string_view(u.file->compiled.bytes).substr(u.start, u.end - u.start);
    std::string line =
        std::to_string(u.start) + "  " + HexBytes(unit) + "  " + (u.meaning.empty() ? MeaningOf(unit, u.text) : u.meaning);
    if (const std::string source = SourceLineOf(u.file->compiled.marks, u.file->compiled.files, u.start); !source.empty())
        line += "  " + source;
    std::fprintf(b.options.trace, "%s  %s\n", PrintableText(line).c_str(), u.after.c_str());
    u.file = nullptr;
}

void Trace(Board& b, const FileRun& r, size_t start, bool text) {
    TraceUnit& u = b.traced;
    const std::string after = "row " + std::to_string(b.screen.row) + " column " + std::to_string(b.screen.column) +
                              " more " + std::to_string(b.out.displayLine);
    const std::string& bytes = r.file->compiled.bytes;
    const auto source = [&](size_t at) { return SourceLineOf(r.file->compiled.marks, r.file->compiled.files, at); };
    // Text goes on in one stretch while it keeps to one source line; a CR
    // and the LF after it are one line end.
    const bool follows = u.file == r.file && u.end == start && r.readTo > start;
    const bool more = follows && text && u.text && source(u.start) == source(start);
    const bool lineEnd = follows && !u.text && u.end - u.start == 1 && bytes[u.start] == '\r' && bytes[start] == '\n';
    if (more || lineEnd) {
        u.end = r.readTo;
        u.after = after;
        return;
    }
    FlushTrace(b);
    u = {r.file, start, std::max(r.readTo, start + 1), text, after, std::move(b.tracedMeaning)};
    b.tracedMeaning.clear();
    if (!text && bytes[start] != '\r') FlushTrace(b);
}


}  // namespace board

PlayResult PlayDisplay(Console& console, const DisplayFile& first, const BoardOptions& options) {
    using namespace board;
    // What a loaded display links and shows is read with its owner's rights.
    std::optional<ActingAs> reader;
    if (first.reader) reader.emplace(*first.reader, FolderOf(first.hostPath));
    Board b(console, options);
    if (b.caller.now == 0) b.caller.now = ClockNow();
    BoardReset(b.screen);
    b.screen.history = options.history;
    DisplayState st;
    st.moreOn = options.morePrompts;
    PlayDisplayOf(b, st, first);
    FlushPipeCode(b);
    BoardSync(b.screen);
    return b.result;
}
