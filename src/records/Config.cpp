#include "records/Config.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/BuildInfo.h"
#include "host/DosPath.h"
#include "host/Files.h"
#include "base/Failure.h"
#include "base/Text.h"

namespace {

// A cursor over the file's bytes; the file ends at its physical end or at the
// first Ctrl-Z.
struct ConfigReader {
    std::string bytes;
    std::string name;      // for messages
    std::string hostPath;  // for the hint on line ends
    size_t pos = 0;

    bool AtEnd() const { return pos >= bytes.size(); }
    char Peek() const { return bytes[pos]; }
    void SkipBlanks() {
        while (!AtEnd() && Peek() == ' ') ++pos;
    }
    // A CR ends an entry; a LF directly after it belongs to it.
    void ConsumeLineEnd() {
        ++pos;
        if (!AtEnd() && Peek() == '\n') ++pos;
    }
    // After a closing quote or a blank: a comma or a line end finishes the entry.
    void ConsumeSeparator() {
        SkipBlanks();
        if (AtEnd()) return;
        if (Peek() == ',') ++pos;
        else if (Peek() == '\r') ConsumeLineEnd();
    }
};

// The file ends before an entry starts. A file whose lines end in LF alone
// reads as one entry: that is the usual reason, and is said.
[[noreturn]] void PastEnd(const ConfigReader& in) {
    const bool bareLf = in.bytes.find('\n') != std::string::npos && in.bytes.find('\r') == std::string::npos;
    throw RunFailure("input past the end of " + in.name + ": it has fewer than five entries",
                     bareLf ? "its lines end in LF alone; they must end in CR LF (sed -i 's/$/\\r/' " +
                                  (in.hostPath.empty() ? std::string("FILE") : "'" + in.hostPath + "'") + " converts the file)"
                            : "");
}

std::string QuotedScan(ConfigReader& in) {
    std::string taken;
    ++in.pos;  // the opening quote
    while (!in.AtEnd() && in.Peek() != '"') {
        if (in.Peek() != '\0') taken += in.Peek();
        ++in.pos;
    }
    if (in.AtEnd()) return taken;
    ++in.pos;  // the closing quote
    in.ConsumeSeparator();
    return taken;
}

// Takes bytes up to a comma or CR (or, for numbers, a blank). A LF that does
// not follow the ending CR is dropped, and so is a CR right after it.
std::string UnquotedScan(ConfigReader& in, bool blankEnds) {
    std::string taken;
    while (!in.AtEnd()) {
        const char ch = in.Peek();
        if (ch == ',') {
            ++in.pos;
            break;
        }
        if (ch == '\r') {
            in.ConsumeLineEnd();
            break;
        }
        if (blankEnds && ch == ' ') {
            in.ConsumeSeparator();
            break;
        }
        ++in.pos;
        if (ch == '\n') {
            if (!in.AtEnd() && in.Peek() == '\r') ++in.pos;
            continue;
        }
        if (ch != '\0') taken += ch;
    }
    return taken;
}

std::string TextEntry(ConfigReader& in) {
    in.SkipBlanks();
    if (in.AtEnd()) PastEnd(in);
    if (in.Peek() == '"') return QuotedScan(in);
    std::string value = UnquotedScan(in, false);
    value.erase(0, value.find_first_not_of(" \t") == std::string::npos ? value.size()
                                                                      : value.find_first_not_of(" \t"));
    if (!value.empty() && value[0] == '"') {
        const size_t close = value.find('"', 1);
        return value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    }
    return TrimRight(value);
}

long long NumberEntry(ConfigReader& in) {
    in.SkipBlanks();
    if (in.AtEnd()) PastEnd(in);
    const long long value = RoundToWhole(TextToNumber(UnquotedScan(in, true)));
    if (value < -32768 || value > 32767)
        throw RunFailure("overflow in " + in.name + ": entry 3 is not a whole number from -32768 to 32767");
    return value;
}

// The sample drive installed with the running program: under the prefix it
// runs from where it was installed elsewhere than the build said, else
// where the build installs it.
std::string InstalledSampleDrive() {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    const std::string bin = n > 0 ? FolderOf(std::string(exe, size_t(n))) : "";
    const std::string tail = std::string("/") + kBinFolder;
    if (kSampleDriveUnderPrefix[0] != '/' && bin.size() > tail.size() && bin.ends_with(tail)) {
        const std::string moved = bin.substr(0, bin.size() - tail.size()) + "/" + kSampleDriveUnderPrefix;
        if (IsFolder(moved)) return moved;
    }
    return kInstalledSampleDrive;
}

// How to begin when there is no configuration at all.
std::string SampleDriveHint() {
    const std::string drive = DriveDirectory('c');
    return std::string("to start from the sample drive installed with the program: mkdir -p ") + drive +
           " && cp -rn " + InstalledSampleDrive() + "/. " + drive + "/ (see man tallowmire)";
}

// The bytes of the configuration at hostPath; name is the file as failures name it.
std::string ReadWholeFile(const std::string& dosPath, const std::string& hostPath, const std::string& name) {
    const Fd fd = OpenRegularFile("the configuration", dosPath, hostPath, SampleDriveHint());
    struct stat info {};
    fstat(fd.fd, &info);
    // As far as its size says (a kernel file of no size reads as empty);
    // nothing after a Ctrl-Z is ever read, so none is pulled in past one.
    std::string bytes;
    if (!ReadUpTo(fd.fd, size_t(info.st_size), bytes, 0x1A))
        throw RunFailure("cannot read " + name + ": " + std::strerror(errno));
    return bytes;
}

}  // namespace

ProgramConfig ParseConfig(const std::string& bytes, const std::string& name, const std::string& hostPath) {
    ConfigReader in{bytes.substr(0, bytes.find('\x1A')), name, hostPath};
    ProgramConfig config;
    TextEntry(in);
    config.headerFilePath = TextEntry(in);
    NumberEntry(in);
    config.compilerCommand = TextEntry(in);
    TextEntry(in);
    return config;
}

ProgramConfig ReadConfig(const std::string& configPath) {
    const std::string hostPath = ResolveDosPath(configPath);
    const std::string name = NameOfFile("the configuration", configPath, hostPath);
    // Entry 4 is a command line: in a run by root, one that anyone may
    // change is never run, and it runs with its owner's rights.
    RefuseChangeableByAnyone(name, hostPath);
    const Identity owner = ReaderOf(hostPath);
    const ActingAs reader(owner, hostPath);
    ProgramConfig config = ParseConfig(ReadWholeFile(configPath, hostPath, name), name, hostPath);
    config.owner = owner;
    return config;
}

void RefuseChangeableByAnyone(const std::string& name, const std::string& hostPath) {
    if (!RunByRoot()) return;
    if (const std::string open = AnyoneMayChange(hostPath); !open.empty())
        throw RunFailure("refusing " + name + " in a run by root: " + open +
                         (open == hostPath ? " may be written by anyone" : " is a folder anyone may change"));
}
