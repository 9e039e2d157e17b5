// tallowmire-mecca: compiles MECCA source files (.mec) into the display
// files (.bbs) a Maximus board plays, as the board's own compiler does.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/Cp437.h"
#include "host/BuildInfo.h"
#include "host/DosPath.h"
#include "host/Files.h"
#include "host/Identity.h"
#include "host/Process.h"
#include "mecca/Compiler.h"
#include "mecca/SourceFiles.h"
#include "mecca/Decompiler.h"
#include "convert/FromAnsi.h"
#include "mecca/Listing.h"

namespace {

constexpr int kExitErrors = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: tallowmire-mecca [-t] [-o OUT] FILE...\n"
    "       tallowmire-mecca SOURCE.mec OUTPUT.bbs\n"
    "       tallowmire-mecca --decompile [-o OUT] FILE...\n"
    "       tallowmire-mecca --from-ansi [-o OUT] FILE...\n"
    "       tallowmire-mecca --list FILE...\n"
    "Compiles each MECCA source FILE (.mec assumed) to FILE.bbs beside it. A\n"
    "folder stands for every .mec in it and below; * and ? match in a folder,\n"
    "letter case ignored.\n"
    "  -o OUT       the output file (one FILE) or folder (several)\n"
    "  -t           compile only sources newer than their .bbs\n"
    "  --decompile  turn each display FILE (.bbs assumed) back into FILE.mec, a\n"
    "               source that compiles to the same bytes; an existing .mec is\n"
    "               replaced only where -o names it\n"
    "  --from-ansi  turn each ANSI art FILE (.ans assumed) into FILE.mec, a source\n"
    "               that shows the caller what the raw art shows\n"
    "  --list       show each .bbs (or .mec, compiled in memory; .mec assumed)\n"
    "               one code a line\n"
    "  --           the words after it are file names\n"
    "  --help       show this text\n"
    "  --version    show the version\n";

enum class Mode { Compile, Decompile, FromAnsi, List };

struct Options {
    Mode mode = Mode::Compile;
    std::vector<std::string> names;
    std::string output;
    bool newerOnly = false;
};

// One file to work on: its name as the sysop wrote it (or as found in a
// folder or by a wildcard) and where it is.
struct Input {
    std::string name, host;
};

// The name with its extension replaced ("NEWS.MEC" to "NEWS.bbs").
std::string WithExtension(const std::string& path, const std::string& extension) {
    const std::string base = BaseName(path);
    const size_t dot = base.rfind('.');
    return (dot == std::string::npos ? path : path.substr(0, path.size() - base.size() + dot)) + extension;
}

int UsageError(const std::string& text) {
    std::fprintf(stderr, "tallowmire-mecca: %s (see --help)\n", text.c_str());
    return kExitUsage;
}

// Returns -1 when the arguments are good, else the exit status.
int ParseArguments(int argc, char** argv, Options& o) {
    bool namesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (namesOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            o.names.push_back(arg);
            continue;
        }
        if (arg == "--") namesOnly = true;
        else if (arg == "--help" || arg == "-h") return WriteStandardOutput("tallowmire-mecca", kUsage);
        else if (arg == "--version")
            return WriteStandardOutput("tallowmire-mecca", std::string("tallowmire-mecca ") + kVersion + "\n");
        else if (arg == "-r") {
            std::fputs("tallowmire-mecca: RIP output (-r, .mer files) is not supported\n", stderr);
            return kExitUsage;
        } else if (arg == "-t") o.newerOnly = true;
        else if (arg == "--decompile") o.mode = Mode::Decompile;
        else if (arg == "--from-ansi") o.mode = Mode::FromAnsi;
        else if (arg == "--list") o.mode = Mode::List;
        else if (arg == "-o") {
            if (i + 1 >= argc) return UsageError("-o needs a file or folder");
            o.output = argv[++i];
        } else return UsageError("unknown option " + PrintableText(arg));
    }
    if (o.names.empty()) return UsageError("no FILE given");
    if (o.mode == Mode::List && !o.output.empty()) return UsageError("--list takes no -o");
    // The board's own compiler takes a source and its output as two names.
    if (o.mode == Mode::Compile && o.output.empty() && o.names.size() == 2 && LowerExtension(o.names[1]) == ".bbs") {
        o.output = o.names[1];
        o.names.pop_back();
    }
    return -1;
}

void Report(const MeccaMessage& m) { std::fprintf(stderr, "%s\n", FormatMessage(m).c_str()); }

void Report(const CompiledDisplay& display) {
    for (const MeccaMessage& m : display.messages) Report(m);
}

// An error about a file itself, not a line of it.
void FileError(const std::string& name, const std::string& text) { Report(MeccaMessage{name, 0, true, text}); }

void NotFound(const Input& input) {
    const std::string tried = input.host != input.name ? " (" + input.host + ")" : "";
    FileError(input.name, "File not found: `" + input.name + "'" + tried);
}

bool HasWildcard(const std::string& name) { return BaseName(name).find_first_of("*?") != std::string::npos; }

// The name of an entry found in the folder a name stands for.
std::string Within(const std::string& folderName, const std::string& entry) {
    if (folderName.empty()) return entry;
    const char last = folderName.back();
    if (last == '/' || last == '\\') return folderName + entry;
    return folderName + (folderName.find('\\') != std::string::npos && folderName.find('/') == std::string::npos ? "\\" : "/") + entry;
}

// The entries of a folder, in byte order of their names.
std::vector<std::string> SortedEntries(const std::string& host) {
    std::vector<std::string> entries;
    if (DIR* dir = opendir(host.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                entries.emplace_back(entry->d_name);
        closedir(dir);
    }
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Every file with the extension in a folder and below: a folder's files
// first, then its subfolders; links to folders are not followed.
void AddFolder(std::vector<Input>& inputs, const Input& folder, const std::string& extension) {
    std::vector<Input> subfolders;
    for (const std::string& entry : SortedEntries(folder.host)) {
        const Input found{Within(folder.name, entry), folder.host + "/" + entry};
        struct stat info {};
        if (lstat(found.host.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) subfolders.push_back(found);
        else if (LowerExtension(entry) == extension) inputs.push_back(found);
    }
    for (const Input& sub : subfolders) AddFolder(inputs, sub, extension);
}

// The files the names stand for; false when a name stands for none.
bool ExpandNames(const Options& o, const std::string& extension, std::vector<Input>& inputs) {
    bool all = true;
    for (std::string name : o.names) {
        if (HasWildcard(name)) {
            std::string pattern = BaseName(name);
            if (pattern.find('.') == std::string::npos) pattern += extension;
            const std::string folderName = name.substr(0, name.size() - BaseName(name).size());
            const std::string folderHost = folderName.empty() ? "." : ResolveDosPath(folderName);
            bool matched = false;
            for (const std::string& entry : SortedEntries(folderHost)) {
                const std::string host = folderHost + "/" + entry;
                if (fnmatch(pattern.c_str(), entry.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0 || IsFolder(host)) continue;
                inputs.push_back({folderName + entry, folderName.empty() ? entry : host});
                matched = true;
            }
            if (!matched) {
                NotFound({name, name});
                all = false;
            }
            continue;
        }
        const std::string host = ResolveDosPath(name);
        if (IsFolder(host)) {
            AddFolder(inputs, {name, host}, extension);
            continue;
        }
        if (BaseName(name).find('.') == std::string::npos) name += extension;
        inputs.push_back({name, ResolveDosPath(name)});
    }
    return all;
}

// Where an input's output goes: beside it with the extension, or where -o says.
std::string OutputOf(const Options& o, const Input& input, size_t inputs, const std::string& extension) {
    const std::string beside = WithExtension(input.host, extension);
    if (o.output.empty()) return beside;
    const std::string out = ResolveDosPath(o.output);
    return inputs > 1 || IsFolder(out) ? out + "/" + BaseName(beside) : out;
}

// Compiles one source; false when it had an error.
bool CompileOne(MeccaRun& run, const Options& o, const Input& input, size_t inputs) {
    const std::string output = OutputOf(o, input, inputs, ".bbs");
    struct stat sourceInfo {}, outputInfo {};
    if (stat(input.host.c_str(), &sourceInfo) != 0) {
        NotFound(input);
        return false;
    }
    if (SameFile(input.host, output)) {
        FileError(input.name, "Can't compile " + input.name + " to itself!  Skipping.");
        return false;
    }
    if (o.newerOnly && stat(output.c_str(), &outputInfo) == 0 && !ChangedAfter(sourceInfo, outputInfo)) return true;
    const CompiledDisplay display = CompileMeccaFile(run, input.name);
    Report(display);
    if (HasErrors(display)) return false;
    if (const std::string why = ReplaceFile(output, display.bytes); !why.empty()) {
        FileError(input.name, "cannot write " + PrintableText(output) + ": " + why);
        return false;
    }
    return true;
}

// Writes one display file (decompiled) or ANSI art (converted) as a MECCA
// source; false when it could not.
bool WriteSourceOne(const Options& o, const Input& input, size_t inputs) {
    std::string bytes;
    const size_t limit = o.mode == Mode::FromAnsi ? kArtByteLimit : kMeccaCompiledLimit;
    if (!ReadRegularFile(input.host, bytes, nullptr, limit)) {
        NotFound(input);
        return false;
    }
    if (bytes.size() > limit) {
        FileError(input.name, o.mode == Mode::FromAnsi ? "the art is larger than 1 MiB: not converted"
                                                      : "larger than 16 MiB, which no display file is: not decompiled");
        return false;
    }
    const std::string output = OutputOf(o, input, inputs, ".mec");
    const std::string shown = o.output.empty() ? WithExtension(input.name, ".mec") : output;
    if (SameFile(input.host, output)) {
        FileError(input.name, "cannot write " + input.name + " over itself");
        return false;
    }
    std::string source;
    if (o.mode == Mode::FromAnsi) {
        ConvertedArt art = ConvertAnsi(bytes);
        if (!art.error.empty()) {
            FileError(input.name, art.error);
            return false;
        }
        for (const std::string& warning : art.warnings) Report(MeccaMessage{input.name, 0, false, warning});
        source = std::move(art.source);
    } else {
        try {
            source = DecompileDisplay(bytes);
        } catch (const DecompileRefused& refused) {
            FileError(input.name, refused.what());
            return false;
        }
    }
    const std::string why = ReplaceFile(output, source, !o.output.empty());
    if (why == "exists") {
        FileError(input.name, shown + " exists: not replaced (name it with -o to replace it)");
        return false;
    }
    if (!why.empty()) {
        FileError(input.name, "cannot write " + PrintableText(shown) + ": " + why);
        return false;
    }
    return true;
}

// A .mec is compiled in memory with its source lines; anything else is read
// as a compiled file.
bool ListOne(const Input& input) {
    MeccaRun run;
    run.keepMarks = true;
    CompiledDisplay display;
    if (LowerExtension(input.name) == ".mec") {
        if (access(input.host.c_str(), F_OK) != 0) {
            NotFound(input);
            return false;
        }
        display = CompileMeccaFile(run, input.name);
        Report(display);
    } else if (!ReadRegularFile(input.host, display.bytes, nullptr, kMeccaCompiledLimit)) {
        NotFound(input);
        return false;
    } else if (display.bytes.size() > kMeccaCompiledLimit) {
        FileError(input.name, "larger than 16 MiB, which no display file is: not listed");
        return false;
    }
    const std::string listing = ListDisplay(display);
    if (!WriteAll(STDOUT_FILENO, listing.data(), listing.size())) {
        std::fprintf(stderr, "tallowmire-mecca: cannot write the listing: %s\n", std::strerror(errno));
        return false;
    }
    return !HasErrors(display);
}

// Several outputs need a folder to go into: said once, before any work.
bool OutputFolderUsable(const Options& o, size_t inputs) {
    if (o.output.empty() || inputs <= 1) return true;
    const std::string out = ResolveDosPath(o.output);
    if (IsFolder(out)) return true;
    std::fprintf(stderr, "tallowmire-mecca: cannot write %s: %s\n", PrintableText(o.output).c_str(),
                 access(out.c_str(), F_OK) == 0 ? "not a folder (several files need one)" : std::strerror(ENOENT));
    return false;
}

int Mecca(int argc, char** argv) {
    Options o;
    if (const int status = ParseArguments(argc, argv, o); status >= 0) return status;
    const std::string extension = o.mode == Mode::Decompile ? ".bbs" : o.mode == Mode::FromAnsi ? ".ans" : ".mec";
    std::vector<Input> inputs;
    bool clean = ExpandNames(o, extension, inputs);
    if (!OutputFolderUsable(o, inputs.size())) return kExitErrors;
    MeccaRun run;
    for (const Input& input : inputs) {
        bool done = false;
        switch (o.mode) {
        case Mode::Compile: done = CompileOne(run, o, input, inputs.size()); break;
        case Mode::Decompile:
        case Mode::FromAnsi: done = WriteSourceOne(o, input, inputs.size()); break;
        case Mode::List: done = ListOne(input); break;
        }
        clean = done && clean;
    }
    for (const std::string& note : TakeActingNotes()) std::fprintf(stderr, "tallowmire-mecca: %s\n", note.c_str());
    return clean ? 0 : kExitErrors;
}

}  // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    RemoveTemporaryOnSignal();
    try {
        return Mecca(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "tallowmire-mecca: out of memory\n");
        return kExitErrors;
    }
}
