#include "board/Board.h"

#include <algorithm>
#include <cctype>
#include <ctime>

#include "base/Text.h"
#include "board/BoardIo.h"
#include "host/DosPath.h"
#include "mecca/SourceWords.h"

namespace board {

namespace {

// Whether a file the display names exists, and when it was changed. Each
// name is looked at once per preview: a display that loops over a test
// would otherwise ask the file system hundreds of thousands of times.
bool FileExists(Board& b, const FileRun& r, const std::string& name, time_t* modified = nullptr) {
    const std::string folder = b.options.root.empty() ? FolderOf(r.file->hostPath) : b.options.root;
    // The folder is part of the key because the same name can be another file elsewhere; the zero
    // byte, which no path can hold, keeps the two apart.
    const std::string key = folder + '\0' + name;
    auto found = b.fileTests.find(key);
    if (found == b.fileTests.end()) {
        // A missing file is kept too, as time_t(-1), so a file that appears later is not noticed
        // while the entry stands.
        found = b.fileTests.emplace(key, FileChangedAt(folder, name)).first;
    }
    if (modified) *modified = found->second;
    return found->second != time_t(-1);
}

// A word as C reads a number (leading digits after an optional sign; none
// give 0), kept as a signed 16-bit value: 32768 is -32768, 65536 is 0.
int CNumber16(const std::string& word) {
    const bool sign = !word.empty() && (word[0] == '-' || word[0] == '+');
    return int16_t(uint16_t(DigitsMod65536(std::string_view(word).substr(sign), sign && word[0] == '-')));
}

}  // namespace

bool KeyOn(const Board& b, char key) { return b.caller.keys.find(char(std::toupper(uint8_t(key)))) != std::string::npos; }

// The privilege test 10 c; fails into the rest of the line, or the file.
void Privilege(Board& b, const DisplayCode& code, FileRun& r, int letter, const std::string& word) {
    bool passes = true, wholeFile = false;
    switch (code.op) {
    case Op::Acs: passes = AccessAllowed(b.caller, word); break;
    case Op::Acsfile: passes = AccessAllowed(b.caller, word), wholeFile = true; break;
    case Op::LevelAtLeast: case Op::LevelAtMost: case Op::LevelOrKeyEqual: case Op::LevelOrKeyNotEqual:
        passes = PassesLevelTest(b.caller, code.op, letter);
        break;
    default: passes = PassesLevelTest(b.caller, code.op, letter), wholeFile = true; break;  // 10 F: the rest of the file
    }
    if (passes) return;
    if (wholeFile) SkipFile(r);
    else SkipLine(b, r);
}

// Whether a board test (17 c) skips the rest of the line for this caller.
bool BoardTestSkips(Board& b, const FileRun& r, Op op, const std::string& arg, const std::string& bytes) {
    const auto number = [&] { return arg.empty() ? 0L : std::atol(arg.c_str()); };
    switch (op) {
    case Op::Hotkeys: return !b.options.hotKeys;
    case Op::Tagged: case Op::Islocal: case Op::Maxed: case Op::Permanent: case Op::NodeAvail:
    case Op::Riphasfile: case Op::Iffsr: case Op::MsgPrior: case Op::MsgEcho: case Op::MsgMatrix: case Op::MsgConf:
    case Op::MsgFileattach: case Op::Hotflash:
        return true;
    case Op::Iftask: return number() != 1;
    case Op::Iflang: return number() != 0;
    case Op::Ifentered: return LowerCase(arg) != LowerCase(b.caller.answer);
    case Op::Ifexist: return arg.empty() || !FileExists(b, r, arg);
    case Op::Filenew: {
        time_t modified = 0;
        time_t lastCall = 0;
        ParseMoment(kLastCall, lastCall);
        return arg.empty() || !FileExists(b, r, arg, &modified) || modified < lastCall;
    }
    case Op::NodeOnline: return arg != "1";
    case Op::Col80: return b.width < 79;
    case Op::Ibmchars: return !b.options.ibmCharacters;
    case Op::FullScreenEditor: return b.options.tty || b.options.width < 79 || b.options.length < 24;
    case Op::Ifkey: return std::any_of(arg.begin(), arg.end(), [&](char k) { return IsCallerKey(k) && !KeyOn(b, k); });
    case Op::Ifnotkey: return std::any_of(arg.begin(), arg.end(), [&](char k) { return IsCallerKey(k) && KeyOn(b, k); });
    case Op::Incity: return LowerCase(b.caller.city).find(LowerCase(arg)) == std::string::npos;
    case Op::Xpirein: return CNumber16(arg) < 0;  // no expiry date: 0 minutes, shown for 0 or more
    case Op::Novice: return b.caller.help != HelpLevel::Novice;
    case Op::Regular: return b.caller.help != HelpLevel::Regular;
    case Op::Expert: return b.caller.help != HelpLevel::Expert;
    case Op::MsgAttr: return std::string(kMessageAttributes).find(char(std::toupper(uint8_t(bytes.back())))) == std::string::npos;
    case Op::Iftime: {
        const std::tm now = *std::localtime(&b.caller.now);
        const int relation = uint8_t(bytes[2]), mine = now.tm_hour * 60 + now.tm_min;
        const int then = (uint8_t(bytes[3]) - 1) * 60 + (uint8_t(bytes[4]) - 1);
        // The operators are the comparisons numbered from 1; any other number: skipped.
        return relation < 1 || relation > 6 || !Compares(CompareOp(relation - 1), mine, then);
    }
    default: return false;
    }
}

}  // namespace board
