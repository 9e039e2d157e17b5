#include "board/Board.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <sys/stat.h>

#include "base/Text.h"
#include "host/DosPath.h"

namespace board {

namespace {

bool LevelAtLeast(const Board& b, int letter) {
    return !std::isdigit(letter) && PrivilegeLevel(b.caller.privilege) >= PrivilegeLevel(char(letter));
}

// Whether a file the display names exists, and when it was changed. Each
// name is looked at once per preview: a display that loops over a test
// would otherwise ask the file system hundreds of thousands of times.
bool FileExists(Board& b, const FileRun& r, const std::string& name, time_t* modified = nullptr) {
    const std::string folder = b.options.root.empty() ? FolderOf(r.file->hostPath) : b.options.root;
    const std::string key = folder + '\0' + name;
    auto found = b.fileTests.find(key);
    if (found == b.fileTests.end()) {
        const bool dos = name.size() > 1 && (name[0] == '\\' || name[1] == ':');
        const std::string host = dos ? ResolveDosPath(name) : ResolveDosPathIn(folder, name);
        struct stat info {};
        const bool exists = stat(host.c_str(), &info) == 0;
        found = b.fileTests.emplace(key, exists ? info.st_mtime : time_t(-1)).first;
    }
    if (modified) *modified = found->second;
    return found->second != time_t(-1);
}

}  // namespace

bool KeyOn(const Board& b, char key) { return b.keysOn.find(char(std::toupper(uint8_t(key)))) != std::string::npos; }

// The privilege test 10 c; fails into the rest of the line, or the file.
void Privilege(Board& b, const DisplayCode& code, FileRun& r, int letter, const std::string& word) {
    const long mine = PrivilegeLevel(b.caller.privilege);
    const int upper = std::toupper(letter);
    const bool digit = std::isdigit(letter);
    const std::string_view name = code.name;
    bool passes = true, wholeFile = false;
    if (name == "level at least") passes = !digit && mine >= PrivilegeLevel(char(upper));
    else if (name == "level at most") passes = !digit && mine <= PrivilegeLevel(char(upper));
    else if (name == "level or key equal") passes = digit ? KeyOn(b, char(letter)) : mine == PrivilegeLevel(char(upper));
    else if (name == "level or key not equal") passes = digit ? !KeyOn(b, char(letter)) : mine != PrivilegeLevel(char(upper));
    else if (name == "acs") passes = AccessAllowed(b.caller, word);
    else if (name == "acsfile") passes = AccessAllowed(b.caller, word), wholeFile = true;
    else passes = LevelAtLeast(b, upper), wholeFile = true;  // "level at least, else the rest of the file" and any other byte
    if (passes) return;
    if (wholeFile) SkipFile(r);
    else SkipLine(b, r);
}

// Whether a board test (17 c) skips the rest of the line for this caller.
bool BoardTestSkips(Board& b, const FileRun& r, std::string_view name, const std::string& arg, const std::string& bytes) {
    const auto number = [&] { return arg.empty() ? 0L : std::atol(arg.c_str()); };
    if (name == "tagged" || name == "hotkeys" || name == "islocal" || name == "maxed" || name == "permanent" ||
        name == "node_avail" || name == "riphasfile" || name == "iffsr (full-screen reader)" ||
        name == "msg_prior" || name == "msg_echo" || name == "msg_matrix" || name == "msg_conf" ||
        name == "msg_fileattach" || name == "hotflash")
        return true;
    if (name == "iftask") return number() != 1;
    if (name == "iflang") return number() != 0;
    if (name == "ifentered") return LowerCase(arg) != LowerCase(b.caller.answer);
    if (name == "ifexist") return arg.empty() || !FileExists(b, r, arg);
    if (name == "filenew") {
        time_t modified = 0;
        time_t lastCall = 0;
        ParseMoment("2025-12-20 18:02:11", lastCall);  // the sample caller's last call
        return !FileExists(b, r, arg, &modified) || modified < lastCall;
    }
    if (name == "node_online") return arg != "1";
    if (name == "ifkey") return std::any_of(arg.begin(), arg.end(), [&](char k) { return std::isalnum(uint8_t(k)) && !KeyOn(b, k); });
    if (name == "ifnotkey") return std::any_of(arg.begin(), arg.end(), [&](char k) { return KeyOn(b, k); });
    if (name == "incity") return LowerCase(b.caller.city).find(LowerCase(arg)) == std::string::npos;
    if (name == "xpirein") return arg.empty() || !std::isdigit(uint8_t(arg[0]));
    if (name == "novice") return b.caller.help != HelpLevel::Novice;
    if (name == "regular") return b.caller.help != HelpLevel::Regular;
    if (name == "expert") return b.caller.help != HelpLevel::Expert;
    if (name == "msg_attr") return std::string(kMessageAttributes).find(char(std::toupper(uint8_t(bytes.back())))) == std::string::npos;
    if (name == "iftime") {
        const std::tm now = *std::localtime(&b.caller.now);
        const int op = uint8_t(bytes[2]), mine = now.tm_hour * 60 + now.tm_min;
        const int then = (uint8_t(bytes[3]) - 1) * 60 + (uint8_t(bytes[4]) - 1);
        const bool holds = op == 1 ? mine > then : op == 2 ? mine < then : op == 3 ? mine == then
                         : op == 4 ? mine != then : op == 5 ? mine >= then : op == 6 ? mine <= then : false;
        return !holds;
    }
    return false;
}

}  // namespace board
