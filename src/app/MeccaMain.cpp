// tallowmire-mecca: compiles MECCA source files (.mec) into the display
// files (.bbs) a Maximus board plays, as the board's own compiler does.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "host/BuildInfo.h"
#include "host/DosPath.h"
#include "host/Files.h"
#include "host/Process.h"
#include "mecca/Compiler.h"
#include "mecca/Listing.h"

namespace {

constexpr int kExitErrors = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: tallowmire-mecca [-t] [-o OUT] FILE...\n"
    "       tallowmire-mecca --list FILE\n"
    "Compiles each MECCA source FILE (.mec assumed) to FILE.bbs beside it.\n"
    "  -o OUT       the output file (one FILE) or folder (several)\n"
    "  -t           compile only sources newer than their .bbs\n"
    "  --list FILE  show a .bbs (or a .mec, compiled in memory) one code a line\n"
    "  --help       show this text\n"
    "  --version    show the version\n";

struct Options {
    std::vector<std::string> sources;
    std::string output;
    bool newerOnly = false;
    std::string list;
};

// The name with its extension replaced ("NEWS.MEC" to "NEWS.bbs").
std::string WithExtension(const std::string& path, const std::string& extension) {
    const std::string base = BaseName(path);
    const size_t dot = base.rfind('.');
    return (dot == std::string::npos ? path : path.substr(0, path.size() - base.size() + dot)) + extension;
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Returns -1 when the arguments are good, else the exit status.
int ParseArguments(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("tallowmire-mecca %s\n", kVersion);
            return 0;
        }
        if (arg == "-r") {
            std::fputs("tallowmire-mecca: RIP output (-r, .mer files) is not supported\n", stderr);
            return kExitUsage;
        }
        if (arg == "-t") o.newerOnly = true;
        else if (arg == "-o" && hasValue) o.output = argv[++i];
        else if (arg == "--list" && hasValue) o.list = argv[++i];
        else if (!arg.empty() && arg[0] != '-') o.sources.push_back(arg);
        else {
            std::fputs(kUsage, stderr);
            return kExitUsage;
        }
    }
    if (o.list.empty() == o.sources.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    return -1;
}

void Report(const MeccaMessage& m) { std::fprintf(stderr, "%s\n", FormatMessage(m).c_str()); }

void Report(const CompiledDisplay& display) {
    for (const MeccaMessage& m : display.messages) Report(m);
}

// An error about a file itself, not a line of it.
void FileError(const std::string& name, const std::string& text) { Report(MeccaMessage{name, 0, true, text}); }

bool Newer(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// Writes the display file whole under a temporary name beside it, then
// renames it over the old one: a board never plays half a file, and a
// failed write leaves the old file as it was. The old file's mode is kept.
bool WriteDisplay(const std::string& path, const std::string& bytes) {
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return false;
    struct stat old {};
    mode_t mode = 0666;
    if (stat(path.c_str(), &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    const bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size());
    if (close(fd) != 0 || !ok || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Compiles one source; false when it had an error.
bool CompileOne(MeccaRun& run, const Options& o, std::string name) {
    if (BaseName(name).find('.') == std::string::npos) name += ".mec";
    const std::string source = ResolveDosPath(name);
    std::string output = WithExtension(source, ".bbs");
    if (!o.output.empty()) {
        const std::string out = ResolveDosPath(o.output);
        output = o.sources.size() > 1 || IsDirectory(out) ? out + "/" + BaseName(output) : out;
    }
    struct stat sourceInfo {}, outputInfo {};
    const bool sourceExists = stat(source.c_str(), &sourceInfo) == 0;
    const bool outputExists = stat(output.c_str(), &outputInfo) == 0;
    if (sourceExists && outputExists && sourceInfo.st_dev == outputInfo.st_dev &&
        sourceInfo.st_ino == outputInfo.st_ino) {
        FileError(name, "Can't compile " + name + " to itself!  Skipping.");
        return false;
    }
    if (o.newerOnly && sourceExists && outputExists && !Newer(sourceInfo, outputInfo)) return true;
    const CompiledDisplay display = CompileMeccaFile(run, name);
    Report(display);
    if (HasErrors(display)) return false;
    if (!WriteDisplay(output, display.bytes)) {
        FileError(name, "Error opening `" + output + "' for output!");
        return false;
    }
    return true;
}

// A .mec is compiled in memory with its source lines; anything else is read
// as a compiled file.
int List(const std::string& name) {
    MeccaRun run;
    run.keepMarks = true;
    CompiledDisplay display;
    if (LowerExtension(name) == ".mec") {
        display = CompileMeccaFile(run, name);
        Report(display);
    } else if (!ReadRegularFile(ResolveDosPath(name), display.bytes)) {
        FileError(name, "File not found: `" + name + "'");
        return kExitErrors;
    }
    std::fputs(ListDisplay(display).c_str(), stdout);
    return HasErrors(display) ? kExitErrors : 0;
}

int Mecca(int argc, char** argv) {
    Options o;
    if (const int status = ParseArguments(argc, argv, o); status >= 0) return status;
    if (!o.list.empty()) return List(o.list);
    MeccaRun run;
    bool clean = true;
    for (const std::string& name : o.sources) clean = CompileOne(run, o, name) && clean;
    return clean ? 0 : kExitErrors;
}

}  // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    try {
        return Mecca(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tallowmire-mecca: out of memory\n");
        return kExitErrors;
    }
}
