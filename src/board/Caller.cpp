#include "board/Caller.h"

#include <algorithm>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "base/Text.h"

namespace {

struct Class {
    char letter;
    const char* name;   // as the board shows it, and as --priv takes it (lower case)
    const char* alias;  // the other name an access string may use
    long level;
};

// Lowest class first: NeighbourClass steps through the table by position, so a new class has to go
// in at its rank. From N, one step up is W and one down is L.
const Class kClasses[] = {
    {'T', "Twit", "Transient", 0},     {'D', "Disgrace", "Demoted", 10}, {'L', "Limited", "", 20},
    {'N', "Normal", "", 30},           {'W', "Worthy", "", 40},          {'P', "Privil", "", 50},
    {'F', "Favored", "", 60},          {'E', "Extra", "", 70},           {'C', "Clerk", "", 80},
    {'A', "AsstSysop", "", 90},        {'S', "Sysop", "", 100},          {'H', "Hidden", "", 65535},
};

// Takes either case. The pointer is into kClasses, which lets NeighbourClass turn it back into a
// position; nullptr means that no class has the letter.
const Class* ClassOf(char letter) {
    for (const Class& c : kClasses)
        if (c.letter == std::toupper(uint8_t(letter))) return &c;
    return nullptr;
}

// A level in an access string: a number as C reads one (the digits after an
// optional '-', none giving 0, so "-" is level 0) taken mod 65536, a class
// name or alias; 65535 for anything else.
long LevelOf(const std::string& word) {
    if (!word.empty() && (std::isdigit(uint8_t(word[0])) || word[0] == '-')) {
        const bool minus = word[0] == '-';
        return long(DigitsMod65536(std::string_view(word).substr(minus), minus));
    }
    for (const Class& c : kClasses)
        if (LowerCase(word) == LowerCase(c.name) || (*c.alias && LowerCase(word) == LowerCase(c.alias))) return c.level;
    return 65535;
}

// One part of an access string: [op]level[/keys], or name=X.
bool PartAllowed(const Caller& caller, std::string part) {
    // Only "name" before the first "=" makes this a name test, so ">=30", with ">" there, goes on
    // to the level test. A name test ends here, with no level or keys read.
    if (const size_t equals = part.find('='); equals != std::string::npos && LowerCase(part.substr(0, equals)) == "name") {
        std::string wanted = part.substr(equals + 1);
        // AccessAllowed drops spaces before a part gets here, so a name is written with
        // underscores: "name=robert_sample" matches "Robert Sample".
        for (char& ch : wanted)
            if (ch == '_') ch = ' ';
        return LowerCase(wanted) == LowerCase(caller.name);
    }
    std::string op;
    // The two-character operators come first: were ">" tried before ">=", ">=30" would leave
    // "=30", which LevelOf would take as 65535.
    for (const char* candidate : {">=", "<=", "<>", ">", "<", "!", "="})
        if (part.rfind(candidate, 0) == 0) {
            op = candidate;
            break;
        }
    part.erase(0, op.size());
    std::string keys;
    if (const size_t slash = part.find('/'); slash != std::string::npos) {
        keys = part.substr(slash + 1);
        part.erase(slash);
    }
    // A part with neither level nor keys asks nothing and passes, so an empty access string admits
    // everyone. A part of keys alone, such as "/1", skips the level test.
    bool allowed = true;
    if (!part.empty()) {
        const long mine = PrivilegeLevel(caller.privilege), level = LevelOf(part);
        // Without an operator the level is a minimum: "Worthy" is 40, so a Normal caller at 30
        // fails and a Clerk at 80 passes.
        allowed = op == ">"    ? mine > level
                  : op == "<"  ? mine < level
                  : op == "<=" ? mine <= level
                  : op == "<>" || op == "!" ? mine != level
                  : op == "="  ? mine == level
                               : mine >= level;
    }
    // Each key listed must be set; one after "!" must not be.
    for (size_t i = 0; i < keys.size(); ++i) {
        // "/1!2" wants key 1 on and key 2 off. The "!" moves i on to the key it governs; one at
        // the very end is ignored. Keys can only take permission away, not make up for a failed
        // level.
        const bool mustBeOff = keys[i] == '!';
        if (mustBeOff && ++i >= keys.size()) break;
        const bool on = caller.keys.find(char(std::toupper(uint8_t(keys[i])))) != std::string::npos;
        if (on == mustBeOff) allowed = false;
    }
    return allowed;
}

// The board's English names, whatever the locale.
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// "DD Mon YY", "HH:MM:SS", or "HH:MM:SS Www Mmm DD YYYY".
enum class Shape { Date, Time, TimeOff };

std::string Format(time_t moment, Shape shape) {
    // localtime hands out a shared buffer, so its value is copied before another call can
    // overwrite it.
    const std::tm t = *std::localtime(&moment);
    char text[64];
    // tm_year counts from 1900: 2025 is 125, and 125 % 100 gives 25.
    if (shape == Shape::Date) std::snprintf(text, sizeof text, "%02d %s %02d", t.tm_mday, kMonths[t.tm_mon], t.tm_year % 100);
    else if (shape == Shape::Time) std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    else
        std::snprintf(text, sizeof text, "%02d:%02d:%02d %s %s %02d %04d", t.tm_hour, t.tm_min, t.tm_sec, kDays[t.tm_wday],
                      kMonths[t.tm_mon], t.tm_mday, t.tm_year + 1900);
    return text;
}

}  // namespace

// Matches the names only, not the aliases LevelOf also takes: "sysop" gives S, "transient" gives
// 0.
char PrivilegeLetter(const std::string& name) {
    for (const Class& c : kClasses)
        if (LowerCase(name) == LowerCase(c.name)) return c.letter;
    return 0;
}

bool IsClassLetter(char letter) { return ClassOf(letter) != nullptr; }

std::string ClassLetters() {
    std::string letters;
    for (const Class& c : kClasses) letters += c.letter;
    return letters;
}

bool PassesLevelTest(const Caller& caller, Op op, int letter) {
    const long mine = PrivilegeLevel(caller.privilege), theirs = PrivilegeLevel(char(std::toupper(letter)));
    const bool key = letter >= '1' && letter <= '8';  // a key; 0 and 9 are levels (65535)
    const bool on = caller.keys.find(char(letter)) != std::string::npos;
    switch (op) {
    case Op::LevelAtLeast: return !key && mine >= theirs;
    case Op::LevelAtMost: return !key && mine <= theirs;
    case Op::LevelOrKeyEqual: return key ? on : mine == theirs;
    case Op::LevelOrKeyNotEqual: return key ? !on : mine != theirs;
    default: return !std::isdigit(letter) && mine >= theirs;  // 10 F and any other byte
    }
}

char NeighbourClass(char letter, int step) {
    const Class* c = ClassOf(letter);
    if (!c) return letter;
    // The sum is signed, so a step below Twit comes to -1 and is held at 0; a step above Hidden
    // stays at 11.
    const long at = std::clamp<long>(long(c - kClasses) + step, 0, long(std::size(kClasses)) - 1);
    return kClasses[at].letter;
}

long PrivilegeLevel(char letter) {
    const Class* c = ClassOf(letter);
    return c ? c->level : 65535;
}

std::string PrivilegeName(char letter) {
    const Class* c = ClassOf(letter);
    // In step with the 65535 that PrivilegeLevel gives an unknown letter.
    return c ? c->name : "Hidden";
}

// The parts are tested left to right; each part's relation is the
// delimiter after it ("," and "&" and, "|" or), the last part keeping the
// one before it. A failing "and" part fails the test, a passing "or" part
// passes it; else the result so far is that part's.
bool AccessAllowed(const Caller& caller, const std::string& acs) {
    std::vector<std::string> parts(1);
    std::vector<char> relations;
    for (const char ch : acs) {
        if (ch == ',' || ch == '&' || ch == '|') {
            relations.push_back(ch == '|' ? '|' : '&');
            parts.emplace_back();
        } else if (ch != ' ') {
            parts.back() += ch;
        }
    }
    // Makes relations as long as parts, so relations[i] exists for the last part too; a lone part
    // gets "and".
    relations.push_back(relations.empty() ? '&' : relations.back());
    bool allowed = true;
    // There is no precedence: for a Normal caller "Twit|Sysop,Clerk" passes at Twit and the rest
    // goes unread, while "Clerk|Normal,Sysop" gets past two parts and fails at Sysop.
    for (size_t i = 0; i < parts.size(); ++i) {
        allowed = PartAllowed(caller, parts[i]);
        if (relations[i] == '&' && !allowed) return false;
        if (relations[i] == '|' && allowed) return true;
    }
    // Reached only when no part settled it: true after a last "and" part, false after a last "or"
    // part.
    return allowed;
}

namespace {

// The caller's data codes, and what each shows: a fixed text, or a value
// worked out only when the code is played (the clock's take a look at the
// time zone).
enum class Datum { Fixed, LastCall, Name, First, City, Date, Time, TimeOff, System, Sysop, Answer, PrivName, PrivKey, PrivLevel };

struct DataCode {
    Op op;
    Datum datum;
    // Read for Fixed alone.
    std::string_view text;
};

const DataCode kDataCodes[] = {
    {Op::User, Datum::Name, ""}, {Op::City, Datum::City, ""}, {Op::Date, Datum::Date, ""},
    {Op::Usercall, Datum::Fixed, "7th"}, {Op::First, Datum::First, ""}, {Op::Minutes, Datum::Fixed, "0"},
    {Op::Length, Datum::Fixed, "0"}, {Op::Remain, Datum::Fixed, "60"}, {Op::Timeoff, Datum::TimeOff, ""},
    {Op::Syscall, Datum::Fixed, "1234th"}, {Op::Netdl, Datum::Fixed, "0"}, {Op::Time, Datum::Time, ""},
    {Op::Ul, Datum::Fixed, "0"}, {Op::Dl, Datum::Fixed, "0"}, {Op::Ratio, Datum::Fixed, "0:0"},
    {Op::Lastcall, Datum::LastCall, ""}, {Op::SysName, Datum::System, ""},
    {Op::SysopName, Datum::Sysop, ""}, {Op::Response, Datum::Answer, ""}, {Op::FileCarea, Datum::Fixed, "1"},
    {Op::FileCname, Datum::Fixed, "Files"}, {Op::FileDarea, Datum::Fixed, ""},
    {Op::FileSarea, Datum::Fixed, "1"}, {Op::Lastuser, Datum::Fixed, "Another Caller"},
    {Op::MsgCarea, Datum::Fixed, " 1"}, {Op::MsgCname, Datum::Fixed, "Local messages"},
    {Op::MsgDarea, Datum::Fixed, ""}, {Op::MsgSarea, Datum::Fixed, " 1"}, {Op::MsgCmsg, Datum::Fixed, "0"},
    {Op::MsgHmsg, Datum::Fixed, "0"}, {Op::MsgNummsg, Datum::Fixed, "0"}, {Op::Netcredit, Datum::Fixed, "0"},
    {Op::Netdebit, Datum::Fixed, "0"}, {Op::Netbalance, Datum::Fixed, "0"},
    {Op::Phone, Datum::Fixed, "555-0100"}, {Op::Realname, Datum::Name, ""}, {Op::NodeNum, Datum::Fixed, "1"},
    {Op::PrivAbbrev, Datum::PrivName, ""}, {Op::PrivDesc, Datum::PrivName, ""},
    {Op::PrivKey, Datum::PrivKey, ""}, {Op::PrivLevel, Datum::PrivLevel, ""},
    {Op::ExpiryDate, Datum::Fixed, "None"}, {Op::ExpiryTime, Datum::Fixed, "None"},
};

}  // namespace

bool IsCallerKey(char c) {
    const char k = char(std::toupper(uint8_t(c)));
    return (k >= '1' && k <= '8') || (k >= 'A' && k <= 'X');
}

bool CallerText(const Caller& c, Op op, std::string& text) {
    const auto found = std::find_if(std::begin(kDataCodes), std::end(kDataCodes),
                                    [&](const DataCode& d) { return d.op == op; });
    if (found == std::end(kDataCodes)) return false;
    switch (found->datum) {
    case Datum::Fixed: text = found->text; break;
    case Datum::LastCall: {
        time_t last = 0;
        ParseMoment(kLastCall, last);
        text = Format(last, Shape::Date) + " " + Format(last, Shape::Time);
        break;
    }
    case Datum::Name: text = c.name; break;
    case Datum::First: text = c.name.substr(0, c.name.find(' ')); break;
    case Datum::City: text = c.city; break;
    case Datum::Date: text = Format(c.now, Shape::Date); break;
    case Datum::Time: text = Format(c.now, Shape::Time); break;
    case Datum::TimeOff: text = Format(c.now + 3600, Shape::TimeOff) + "\n"; break;  // the board's format ends in a line end
    case Datum::System: text = c.systemName; break;
    case Datum::Sysop: text = c.sysopName; break;
    case Datum::Answer: text = c.answer; break;
    case Datum::PrivName: text = PrivilegeName(c.privilege); break;
    case Datum::PrivKey: text = std::string(1, c.privilege); break;
    case Datum::PrivLevel: text = std::to_string(PrivilegeLevel(c.privilege)); break;
    }
    return true;
}

// "YYYY-MM-DD HH:MM:SS", digits where digits belong, and a moment that is
// real: no 30th of February, no 25th hour.
bool ParseMoment(const std::string& text, time_t& moment) {
    // With the shape checked first, sscanf is sure to find all six numbers.
    static constexpr std::string_view kShape = "dddd-dd-dd dd:dd:dd";
    if (text.size() != kShape.size()) return false;
    for (size_t i = 0; i < text.size(); ++i)
        if (kShape[i] == 'd' ? !std::isdigit(uint8_t(text[i])) : text[i] != kShape[i]) return false;
    std::tm t{};
    std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour, &t.tm_min,
                &t.tm_sec);
    // mktime moves an impossible date on to a real one, 30 February 2025 to 2 March, so the
    // numbers asked for are kept to compare with what it leaves in t.
    const std::tm asked = t;
    // Seconds are checked here because the comparison at the end leaves them out.
    if (t.tm_year < 1970 || t.tm_sec > 59) return false;
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    // Lets mktime work out whether summer time applies at that moment.
    t.tm_isdst = -1;
    moment = std::mktime(&t);
    return moment != time_t(-1) && t.tm_year + 1900 == asked.tm_year && t.tm_mon + 1 == asked.tm_mon &&
           t.tm_mday == asked.tm_mday && t.tm_hour == asked.tm_hour && t.tm_min == asked.tm_min;
}
