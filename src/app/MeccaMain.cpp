// tallowmire-mecca: compiles MECCA source files (.mec) into the display
// files (.bbs) a Maximus board plays, as the board's own compiler does.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fnmatch.h>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "base/Cp437.h"
#include "base/Text.h"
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
#include "lsp/LanguageServer.h"

namespace {

constexpr int kExitErrors = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: tallowmire-mecca [-t] [-v] [-o OUT] FILE...\n"
    "       tallowmire-mecca SOURCE[.mec] OUTPUT[.bbs]\n"
    "       tallowmire-mecca FILE... FOLDER/\n"
    "       tallowmire-mecca --decompile [-o OUT] FILE...\n"
    "       tallowmire-mecca --from-ansi [-o OUT] FILE...\n"
    "       tallowmire-mecca --list FILE...\n"
    "Compiles each MECCA source FILE (.mec assumed) to FILE.bbs beside it. A\n"
    "folder stands for every .mec in it and below; * and ? match in a folder,\n"
    "letter case ignored. As the board's compiler takes them: two names are a\n"
    "source and its output; the last of several names is the folder the\n"
    "outputs go into when it ends in / or is a folder holding no .mec.\n"
    "  -o OUT       the output file (one FILE; - for standard output) or folder:\n"
    "               files and wildcards go into it flat, a folder's files keep\n"
    "               their subfolders\n"
    "  -t           compile only sources newer than their .bbs\n"
    "  -v           say each file done: SOURCE -> OUTPUT\n"
    "  --decompile  turn each display FILE (.bbs assumed) back into FILE.mec, a\n"
    "               source that compiles to the same bytes; an existing .mec is\n"
    "               replaced only where -o names it\n"
    "  --from-ansi  turn each ANSI art FILE (.ans assumed) into FILE.mec, a source\n"
    "               that shows the caller what the raw art shows\n"
    "  --list       show each .bbs (or .mec, compiled in memory; .mec assumed)\n"
    "               one code a line\n"
    "  --lsp        serve an editor as a language server on standard input and\n"
    "               output: messages as you type, hover, completion, labels\n"
    "  --           the words after it are file names\n"
    "  --help       show this text\n"
    "  --version    show the version\n"
    "Options are taken in either case (-T is -t).\n";

enum class Mode { Compile, Decompile, FromAnsi, List };

struct Options {
    Mode mode = Mode::Compile;
    std::vector<std::string> modes;  // the mode options given, for a refusal of two
    std::vector<std::string> names;
    std::string output;         // -o, or the output the board compiler's forms name
    bool outputIsFolder = false;
    bool newerOnly = false;
    bool verbose = false;
    bool languageServer = false;  // --lsp: serve an editor on standard input and output
};

// One file to work on: its name as the sysop wrote it (or as found in a
// folder or by a wildcard), where it is, and for a file found in a folder
// given, its path below that folder (an output folder mirrors it).
struct Input {
    std::string name, host;
    std::string below;
};

// One file's work: where its output goes (host path, and as said).
struct Job {
    Input input;
    std::string output, shown;
    bool toStandardOutput = false;
    std::string folderBelow;  // a subfolder of the output folder it mirrors, made where missing
};

// The name with its extension replaced ("NEWS.MEC" to "NEWS.bbs").
std::string WithExtension(const std::string& path, const std::string& extension) {
    const std::string base = BaseName(path);
    const size_t dot = base.rfind('.');
    return (dot == std::string::npos ? path : path.substr(0, path.size() - base.size() + dot)) + extension;
}

int UsageError(const std::string& text) {
    std::fprintf(stderr, "tallowmire-mecca: %s (see --help)\n", PrintableText(text).c_str());
    return kExitUsage;
}

bool EndsInSlash(const std::string& name) { return !name.empty() && (name.back() == '/' || name.back() == '\\'); }

bool HasWildcard(const std::string& name) { return BaseName(name).find_first_of("*?") != std::string::npos; }

bool HoldsSources(const std::string& folderHost) {
    for (const std::string& entry : FolderEntries(folderHost))
        if (LowerExtension(entry) == ".mec") return true;
    return false;
}

// Options as the board's compiler takes them: in either case.
int ParseArguments(int argc, char** argv, Options& o) {
    bool namesOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (namesOnly || arg.empty() || arg[0] != '-' || arg == "-") {
            o.names.push_back(arg);
            continue;
        }
        const std::string option = arg.size() == 2 ? LowerCase(arg) : arg;
        if (option == "--") namesOnly = true;
        else if (option == "--help" || option == "-h") return WriteStandardOutput("tallowmire-mecca", kUsage);
        else if (option == "--version")
            return WriteStandardOutput("tallowmire-mecca", std::string("tallowmire-mecca ") + kVersion + "\n");
        else if (option == "--lsp") o.languageServer = true;
        else if (option == "-r") {
            std::fputs("tallowmire-mecca: RIP output (-r, .mer files) is not supported\n", stderr);
            return kExitUsage;
        } else if (option == "-t") o.newerOnly = true;
        else if (option == "-v") o.verbose = true;
        else if (option == "--decompile" || option == "--from-ansi" || option == "--list") {
            o.mode = option == "--decompile" ? Mode::Decompile : option == "--from-ansi" ? Mode::FromAnsi : Mode::List;
            if (std::find(o.modes.begin(), o.modes.end(), option) == o.modes.end()) o.modes.push_back(option);
        } else if (option == "-o") {
            if (i + 1 >= argc) return UsageError("-o needs a file or folder");
            o.output = argv[++i];
        } else return UsageError("unknown option " + arg);
    }
    if (o.modes.size() > 1) return UsageError(o.modes[0] + " and " + o.modes[1] + " go one at a time");
    if (o.languageServer) {
        if (!o.names.empty() || !o.modes.empty() || !o.output.empty()) return UsageError("--lsp takes nothing else");
        return -1;
    }
    if (o.names.empty()) return UsageError("no FILE given");
    if (o.mode == Mode::List && !o.output.empty()) return UsageError("--list takes no -o");
    return -1;
}

// The board's compiler's forms: SOURCE OUTPUT, and FILE... FOLDER.
// Returns -1 to go on, else the exit status.
int CompilerForms(Options& o) {
    if (o.mode != Mode::Compile || !o.output.empty() || o.names.size() < 2) return -1;
    const std::string last = o.names.back();
    const std::string lastHost = ResolveDosPath(last);
    const bool sourcesBefore = std::all_of(o.names.begin(), o.names.end() - 1, [](const std::string& name) {
        return HasWildcard(name) || !IsFolder(ResolveDosPath(name));
    });
    if (sourcesBefore && (EndsInSlash(last) || (IsFolder(lastHost) && !HoldsSources(lastHost)))) {
        o.output = last;
        o.outputIsFolder = true;
        o.names.pop_back();
        return -1;
    }
    if (o.names.size() != 2 || IsFolder(lastHost) || HasWildcard(last)) return -1;
    const std::string extension = LowerExtension(last);
    if (extension == ".bbs") {
        o.output = last;
        o.names.pop_back();
        return -1;
    }
    if (!extension.empty()) return -1;
    // "welcome wout": wout.bbs, unless wout is a source too.
    if (access(ResolveDosPath(last + ".mec").c_str(), F_OK) == 0) {
        std::fprintf(stderr, "tallowmire-mecca: %s %s reads two ways: %s compiled to %s.bbs, or both sources compiled; "
                             "name the output %s.bbs, or use -o\n",
                     PrintableText(o.names[0]).c_str(), PrintableText(last).c_str(), PrintableText(o.names[0]).c_str(),
                     PrintableText(last).c_str(), PrintableText(last).c_str());
        return kExitUsage;
    }
    o.output = last + ".bbs";
    o.names.pop_back();
    return -1;
}

void Report(const MeccaMessage& m) { std::fputs(FormatMessageLines(m).c_str(), stderr); }

void Report(const CompiledDisplay& display) {
    for (const MeccaMessage& m : display.messages) Report(m);
}

// An error about a file itself, not a line of it.
void FileError(const std::string& name, const std::string& text) { Report(MeccaMessage{name, 0, true, text, {}, {}}); }

// A file that cannot be read: missing, or why not.
void CannotRead(const Input& input, const FileResult& read) {
    if (read.outcome == FileResult::Outcome::Missing) {
        const std::string tried = input.host != input.name ? " (" + input.host + ")" : "";
        FileError(input.name, "File not found: `" + input.name + "'" + tried);
    } else {
        FileError(input.name, "cannot read " + input.name + ": " + read.why);
    }
}

// The name of an entry found in the folder a name stands for.
std::string Within(const std::string& folderName, const std::string& entry) {
    if (folderName.empty()) return entry;
    const char last = folderName.back();
    if (last == '/' || last == '\\') return folderName + entry;
    return folderName + (folderName.find('\\') != std::string::npos && folderName.find('/') == std::string::npos ? "\\" : "/") + entry;
}

// Every file with the extension in a folder and below: a folder's files
// first, then its subfolders; links to folders are not followed.
void AddFolder(std::vector<Input>& inputs, const Input& folder, const std::string& extension) {
    std::vector<Input> subfolders;
    for (const std::string& entry : FolderEntries(folder.host)) {
        const std::string below = folder.below.empty() ? entry : folder.below + "/" + entry;
        const Input found{Within(folder.name, entry), folder.host + "/" + entry, below};
        struct stat info {};
        if (lstat(found.host.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) subfolders.push_back(found);
        else if (LowerExtension(entry) == extension) inputs.push_back(found);
    }
    for (const Input& sub : subfolders) AddFolder(inputs, sub, extension);
}

// The files the names stand for; false when a folder or wildcard stands for
// none (with -t, where nothing may be due, only a note).
bool ExpandNames(const Options& o, const std::string& extension, std::vector<Input>& inputs) {
    bool all = true;
    const auto none = [&](const std::string& name, const std::string& what) {
        if (o.newerOnly) {
            std::fprintf(stderr, "tallowmire-mecca: %s: no %s file there\n", PrintableText(name).c_str(), extension.c_str());
            return;
        }
        FileError(name, what);
        all = false;
    };
    for (std::string name : o.names) {
        const size_t before = inputs.size();
        if (HasWildcard(name)) {
            std::string pattern = BaseName(name);
            if (pattern.find('.') == std::string::npos) pattern += extension;
            const std::string folderName = name.substr(0, name.size() - BaseName(name).size());
            const std::string folderHost = folderName.empty() ? "." : ResolveDosPath(folderName);
            for (const std::string& entry : FolderEntries(folderHost)) {
                const std::string host = folderHost + "/" + entry;
                if (fnmatch(pattern.c_str(), entry.c_str(), FNM_CASEFOLD | FNM_PERIOD) != 0 || IsFolder(host)) continue;
                inputs.push_back({folderName + entry, folderName.empty() ? entry : host, ""});
            }
            if (inputs.size() == before) none(name, "File not found: `" + name + "'");
            continue;
        }
        const std::string host = ResolveDosPath(name);
        if (IsFolder(host)) {
            AddFolder(inputs, {name, host, ""}, extension);
            if (inputs.size() == before) none(name, "no " + extension + " file in the folder " + name);
            continue;
        }
        if (BaseName(name).find('.') == std::string::npos) name += extension;
        inputs.push_back({name, ResolveDosPath(name), ""});
    }
    return all;
}

bool ToStandardOutput(const std::string& output) { return output == "-" || output == "/dev/stdout"; }

// Where each input's output goes: beside it with the extension, or where -o
// (or the board compiler's form) says. Said and false when that cannot be:
// several files into one file, a folder missing, two outputs on one name.
bool PlanJobs(Options& o, const std::vector<Input>& inputs, const std::string& extension, std::vector<Job>& jobs) {
    const std::string out = o.output.empty() ? "" : ResolveDosPath(o.output);
    if (!o.output.empty() && (IsFolder(out) || EndsInSlash(o.output))) o.outputIsFolder = true;
    if (ToStandardOutput(o.output) && inputs.size() > 1) {
        std::fprintf(stderr, "tallowmire-mecca: -o %s takes one FILE only\n", o.output.c_str());
        return false;
    }
    if (o.outputIsFolder && !IsFolder(out)) {
        std::fprintf(stderr, "tallowmire-mecca: cannot write %s: %s\n", PrintableText(o.output).c_str(),
                     access(out.c_str(), F_OK) == 0 ? "not a folder" : std::strerror(ENOENT));
        return false;
    }
    if (!o.output.empty() && !o.outputIsFolder && inputs.size() > 1 && !ToStandardOutput(o.output)) {
        std::fprintf(stderr, "tallowmire-mecca: cannot write %d files to %s: -o must name a folder for several files%s\n",
                     int(inputs.size()), PrintableText(o.output).c_str(),
                     access(out.c_str(), F_OK) == 0 ? "" : " (there is no folder of that name)");
        return false;
    }
    for (const Input& input : inputs) {
        Job job{input, WithExtension(input.host, extension), WithExtension(input.name, extension), false, ""};
        if (ToStandardOutput(o.output)) {
            job.toStandardOutput = true;
            job.shown = "standard output";
        } else if (o.outputIsFolder) {
            // Files and wildcards flat, a folder's files below their subfolders.
            const std::string below = WithExtension(input.below.empty() ? BaseName(input.host) : input.below, extension);
            job.output = out + "/" + below;
            job.shown = Within(o.output, below);
            if (below.find('/') != std::string::npos) job.folderBelow = FolderOf(job.output);
        } else if (!o.output.empty()) {
            job.output = out;
            job.shown = o.output;
        }
        jobs.push_back(job);
    }
    // Two outputs on one name (as a board that folds case sees names) are
    // refused before anything is written.
    // (Outputs are named from their sources, so this also catches two
    // sources that differ only in case.)
    std::unordered_map<std::string, size_t> written;  // output in lower case -> its job
    for (size_t k = 0; k < jobs.size(); ++k) {
        if (jobs[k].toStandardOutput) continue;
        const auto [first, fresh] = written.emplace(LowerCase(jobs[k].output), k);
        if (fresh) continue;
        std::fprintf(stderr, "tallowmire-mecca: %s and %s would both be written as %s: nothing written\n",
                     PrintableText(jobs[first->second].input.name).c_str(), PrintableText(jobs[k].input.name).c_str(),
                     PrintableText(jobs[k].shown).c_str());
        return false;
    }
    return true;
}

// Another file beside path whose name differs from its name only in case:
// "" for none.
std::string CaseTwin(const std::string& path) {
    const std::string folder = FolderOf(path), base = BaseName(path);
    const bool here = folder.empty() || folder == ".";
    for (const std::string& entry : FolderEntries(here ? "." : folder))
        if (entry != base && LowerCase(entry) == LowerCase(base)) return here ? entry : folder + "/" + entry;
    return "";
}

void WarnOfCaseTwin(const Job& job) {
    if (job.toStandardOutput) return;
    if (const std::string twin = CaseTwin(job.output); !twin.empty())
        Report(MeccaMessage{job.input.name, 0, false,
                            PrintableText(job.output) + " is written beside " + PrintableText(twin) +
                                ": the board on DOS and OS/2 may play either, the board on Linux only the one "
                                "whose case its display names use",
                            {}, {}});
}

void SayDone(const Options& o, const Job& job) {
    if (o.verbose) std::fprintf(stderr, "%s -> %s\n", PrintableText(job.input.name).c_str(), PrintableText(job.shown).c_str());
}

// The bytes of one output: to standard output as a stream, else in place of the file.
bool WriteOutput(const Job& job, const std::string& bytes, bool mayReplace) {
    if (job.toStandardOutput) {
        if (WriteAll(STDOUT_FILENO, bytes.data(), bytes.size())) return true;
        FileError(job.input.name, std::string("cannot write to standard output: ") + std::strerror(errno));
        return false;
    }
    if (const FileResult made = MakeFolders(job.folderBelow); !made.Done()) {  // a folder's subfolders, mirrored
        FileError(job.input.name, "cannot write " + PrintableText(job.shown) + ": " + made.why);
        return false;
    }
    const FileResult written = ReplaceFile(job.output, bytes, mayReplace);
    switch (written.outcome) {
    case FileResult::Outcome::Done: break;
    case FileResult::Outcome::Exists:
        FileError(job.input.name, PrintableText(job.shown) + " exists: not replaced (name it with -o to replace it)");
        return false;
    case FileResult::Outcome::Missing:
    case FileResult::Outcome::Refused:
    case FileResult::Outcome::Failed:
        FileError(job.input.name, "cannot write " + PrintableText(job.shown) + ": " + written.why);
        return false;
    }
    if (!written.note.empty()) std::fprintf(stderr, "tallowmire-mecca: %s\n", HostText(written.note).c_str());
    return true;
}

// Compiles one source; false when it had an error.
bool CompileOne(MeccaRun& run, const Options& o, const Job& job) {
    struct stat sourceInfo {}, outputInfo {};
    if (stat(job.input.host.c_str(), &sourceInfo) != 0) {
        CannotRead(job.input, SystemFailure(errno));
        return false;
    }
    if (!job.toStandardOutput && SameFile(job.input.host, job.output)) {
        FileError(job.input.name, "Can't compile " + job.input.name + " to itself!  Skipping.");
        return false;
    }
    if (o.newerOnly && !job.toStandardOutput && stat(job.output.c_str(), &outputInfo) == 0 &&
        !ChangedAfter(sourceInfo, outputInfo))
        return true;
    const CompiledDisplay display = CompileMeccaFile(run, job.input.name);
    Report(display);
    if (HasErrors(display)) return false;
    WarnOfCaseTwin(job);
    if (!WriteOutput(job, display.bytes, true)) return false;
    SayDone(o, job);
    return true;
}

// What --decompile and --from-ansi take: by the extension (any case), or a
// name without one.
std::string RefusedInput(const Options& o, const Input& input) {
    const std::string extension = LowerExtension(input.name);
    const std::string wanted = o.mode == Mode::Decompile ? ".bbs" : ".ans";
    if (extension.empty() || extension == wanted) return "";
    if (o.mode == Mode::FromAnsi) return extension == ".mec" ? "is a MECCA source already: nothing to convert" : "";
    if (extension == ".ans" || extension == ".avt" || extension == ".txt")
        return "is a raw file the board shows as it is: --decompile takes .bbs files (--from-ansi converts ANSI art)";
    if (extension == ".mec") return "is a MECCA source already: --decompile takes .bbs files";
    return "";
}

// Writes one display file (decompiled) or ANSI art (converted) as a MECCA
// source; false when it could not.
bool WriteSourceOne(const Options& o, const Job& job) {
    const Input& input = job.input;
    if (const std::string why = RefusedInput(o, input); !why.empty()) {
        FileError(input.name, input.name + " " + why);
        return false;
    }
    // A source is never shadowed: a .mec of the name in any case is replaced
    // only where -o names it.
    const bool named = !o.output.empty() && !o.outputIsFolder;
    if (!named && !job.toStandardOutput) {
        const std::string twin = CaseTwin(job.output);
        if (access(job.output.c_str(), F_OK) == 0 || !twin.empty()) {
            FileError(input.name, PrintableText(twin.empty() ? job.shown : twin) +
                                      " exists: not replaced (name it with -o to replace it)");
            return false;
        }
    }
    std::string bytes;
    const size_t limit = o.mode == Mode::FromAnsi ? kArtByteLimit : kMeccaCompiledLimit;
    if (const FileResult read = ReadRegularFile(input.host, bytes, nullptr, limit); !read.Done()) {
        CannotRead(input, read);
        return false;
    }
    if (bytes.size() > limit) {
        FileError(input.name, o.mode == Mode::FromAnsi ? "the art is larger than 1 MiB: not converted"
                                                      : std::string(kLargerThanAnyDisplay) + ": not decompiled");
        return false;
    }
    if (!job.toStandardOutput && SameFile(input.host, job.output)) {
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
        for (const std::string& warning : art.warnings) Report(MeccaMessage{input.name, 0, false, warning, {}, {}});
        source = std::move(art.source);
    } else {
        try {
            source = DecompileDisplay(bytes);
        } catch (const DecompileRefused& refused) {
            FileError(input.name, refused.what());
            return false;
        }
    }
    if (!WriteOutput(job, source, named)) return false;
    SayDone(o, job);
    return true;
}

// A .mec is compiled in memory with its source lines; anything else is read
// as a compiled file.
bool ListOne(const Input& input) {
    MeccaRun run;
    run.keepMarks = true;
    CompiledDisplay display;
    if (LowerExtension(input.name) == ".mec") {
        display = CompileMeccaFile(run, input.name);
        Report(display);
    } else if (const FileResult read = ReadRegularFile(input.host, display.bytes, nullptr, kMeccaCompiledLimit);
               !read.Done()) {
        CannotRead(input, read);
        return false;
    } else if (display.bytes.size() > kMeccaCompiledLimit) {
        FileError(input.name, std::string(kLargerThanAnyDisplay) + ": not listed");
        return false;
    }
    const std::string listing = ListDisplay(display);
    if (!WriteAll(STDOUT_FILENO, listing.data(), listing.size())) {
        std::fprintf(stderr, "tallowmire-mecca: cannot write the listing: %s\n", std::strerror(errno));
        return false;
    }
    return !HasErrors(display);
}

int Mecca(int argc, char** argv) {
    Options o;
    if (const int status = ParseArguments(argc, argv, o); status >= 0) return status;
    if (o.languageServer) return RunLanguageServer(STDIN_FILENO, STDOUT_FILENO);
    if (const int status = CompilerForms(o); status >= 0) return status;
    const std::string extension = o.mode == Mode::Decompile ? ".bbs" : o.mode == Mode::FromAnsi ? ".ans" : ".mec";
    std::vector<Input> inputs;
    bool clean = ExpandNames(o, extension, inputs);
    std::vector<Job> jobs;
    const std::string outputExtension = o.mode == Mode::Compile ? ".bbs" : ".mec";
    if (o.mode != Mode::List && !PlanJobs(o, inputs, outputExtension, jobs)) return kExitErrors;
    if (o.mode == Mode::List)
        for (const Input& input : inputs) jobs.push_back({input, "", "", true, ""});
    MeccaRun run;
    for (const Job& job : jobs) {
        bool done = false;
        switch (o.mode) {
        case Mode::Compile: done = CompileOne(run, o, job); break;
        case Mode::Decompile:
        case Mode::FromAnsi: done = WriteSourceOne(o, job); break;
        case Mode::List: done = ListOne(job.input); break;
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
