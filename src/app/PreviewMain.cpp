// tallowmire-preview: shows a MECCA bulletin as a caller of the board sees
// it, and checks it for what the compiler will refuse.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unistd.h>

#include "host/BuildInfo.h"
#include "host/Process.h"
#include "console/Failure.h"
#include "console/Picture.h"
#include "mecca/Compiler.h"
#include "preview/MeccaView.h"
#include "render/Png.h"
#include "terminal/Terminal.h"

namespace {

constexpr int kExitProblem = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: tallowmire-preview [OPTIONS] FILE.MEC\n"
    "Shows a MECCA source file as a caller of the board will see it, then says\n"
    "what the MECCA compiler says of it.\n"
    "  --check          only check the file: one FILE:LINE: message line each\n"
    "  --png OUT.png    write the final screen to a PNG file instead of showing it\n"
    "  --caller NAME    the caller's name for [user], [name], [first]\n"
    "  --city CITY      the caller's city for [city]\n"
    "  --system NAME    the board's name for [sys_name]\n"
    "  --sysop NAME     the sysop's name for [sysop_name]\n"
    "  --help           show this text\n"
    "  --version        show the version\n";

struct Options {
    std::string path, png;
    bool check = false;
    PreviewCaller caller;
};

// What the compiler says of the file, after the screen: every message, in
// the order of the file. Returns the exit status: any message at all is one
// too many for a file the sysop wants clean.
int Report(const Options& o, const PreviewResult& shown) {
    MeccaRun run;
    const CompiledDisplay compiled = CompileMeccaFile(run, o.path);
    for (const MeccaMessage& m : compiled.messages) std::printf("%s\n", FormatMessage(m).c_str());
    if (!shown.chainedFile.empty())
        std::fprintf(stderr, "tallowmire-preview: the display chains to %s here; its screens are not shown\n",
                     shown.chainedFile.c_str());
    std::fflush(stdout);
    return compiled.messages.empty() ? 0 : kExitProblem;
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
            std::printf("tallowmire-preview %s\n", kVersion);
            return 0;
        }
        if (arg == "--check") o.check = true;
        else if (arg == "--png" && hasValue) o.png = argv[++i];
        else if (arg == "--caller" && hasValue) o.caller.name = argv[++i];
        else if (arg == "--city" && hasValue) o.caller.city = argv[++i];
        else if (arg == "--system" && hasValue) o.caller.systemName = argv[++i];
        else if (arg == "--sysop" && hasValue) o.caller.sysopName = argv[++i];
        else if (o.path.empty() && (arg.empty() || arg[0] != '-')) o.path = arg;
        else {
            std::fputs(kUsage, stderr);
            return kExitUsage;
        }
    }
    if (o.path.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    return -1;
}

int Preview(int argc, char** argv) {
    Options o;
    if (const int status = ParseArguments(argc, argv, o); status >= 0) return status;
    std::string source;
    if (!ReadRegularFile(o.path, source)) {
        std::fprintf(stderr, "tallowmire-preview: cannot read %s: %s\n", o.path.c_str(),
                     errno == EINVAL ? "not a regular file" : std::strerror(errno));
        return kExitUsage;
    }
    if (o.check) return Report(o, {});
    static Console console;
    if (!o.png.empty()) {
        const PreviewResult shown = ShowMecca(console, source, false, o.caller);
        try {
            WritePng(o.png, ScreenPicture(console), kPixelWidth, kPixelHeight);
        } catch (const RunFailure& failure) {
            std::fprintf(stderr, "tallowmire-preview: %s\n", failure.what());
            return kExitUsage;
        }
        return Report(o, shown);
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "tallowmire-preview: standard input and output must be a terminal (or use --png or --check)\n");
        return kExitUsage;
    }
    PreviewResult shown;
    try {
        TerminalOpen(console);
        shown = ShowMecca(console, source, true, o.caller);
    } catch (const TerminalLost&) {
        TerminalAbandon();
        return kExitProblem;
    } catch (const RunFailure& failure) {
        TerminalAbandon();
        std::fprintf(stderr, "tallowmire-preview: %s\n", failure.what());
        return kExitProblem;
    }
    TerminalClose(console);
    return Report(o, shown);
}

}  // namespace

int main(int argc, char** argv) {
    OpenStandardDescriptors();
    try {
        return Preview(argc, argv);
    } catch (const std::bad_alloc&) {
        TerminalAbandon();
        std::fprintf(stderr, "tallowmire-preview: out of memory\n");
        return kExitProblem;
    }
}
