// The inputs an attacker would give, each ended by its limit: an include
// fan-out that writes nothing, a sparse 3 GB source (no disk), a display
// file of 16 MiB + 1 byte listed, decompiled and previewed, and 12 MB of
// line feeds as ANSI art. Prints each run's time, peak memory and status.
// Usage: bounds_bench BUILD_FOLDER
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Figures {
    double seconds;
    long peakKiB;
    int status;
};

// One program run with its arguments, its output thrown away.
Figures Run(const std::vector<std::string>& argv) {
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(126);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

void Write(const std::filesystem::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bounds_bench BUILD_FOLDER\n");
        return 2;
    }
    const std::string build = argv[1], mecca = build + "/tallowmire-mecca", preview = build + "/tallowmire-preview";
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bounds-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    for (int i = 0; i < 40; ++i)
        Write(dir / ("f" + std::to_string(i) + ".mec"),
              "[include f" + std::to_string(i + 1) + ".mec][include f" + std::to_string(i + 1) + ".mec]");
    Write(dir / "f40.mec", "");
    Write(dir / "sparse.mec", "");
    std::filesystem::resize_file(dir / "sparse.mec", 3ull << 30);
    Write(dir / "big.bbs", std::string((16u << 20) + 1, 'x'));
    Write(dir / "lf.ans", std::string(12u << 20, '\n'));
    // AVATAR codes that read the next byte as another's: a million after an
    // ESC, and 765,000 from a run's copies after a run of 16s.
    Write(dir / "prefixes.bbs", "\x1b\x16" + std::string(1000000, '\x09') + "\x01\x07");
    std::string copies = "\x19\x16\xff";
    for (int i = 0; i < 3000; ++i) copies += "\x19\x09\xff";
    Write(dir / "copies.bbs", copies + "\x01\x0e");
    const struct {
        const char* what;
        std::vector<std::string> argv;
    } runs[] = {
        {"include fan-out of 2^40", {mecca, (dir / "f0.mec").string()}},
        {"sparse 3 GB source, compiled", {mecca, (dir / "sparse.mec").string()}},
        {"sparse 3 GB source, previewed", {preview, "--check", (dir / "sparse.mec").string()}},
        {"16 MiB + 1 .bbs, --list", {mecca, "--list", (dir / "big.bbs").string()}},
        {"16 MiB + 1 .bbs, --decompile", {mecca, "--decompile", "-o", (dir / "big.mec").string(), (dir / "big.bbs").string()}},
        {"16 MiB + 1 .bbs, previewed", {preview, "--png", (dir / "big.png").string(), (dir / "big.bbs").string()}},
        {"12 MB of line feeds, --from-ansi", {mecca, "--from-ansi", "-o", (dir / "lf.mec").string(), (dir / "lf.ans").string()}},
        {"a million 16 09s after an ESC", {preview, "--png", (dir / "p.png").string(), (dir / "prefixes.bbs").string()}},
        {"16 09s from a run's copies", {preview, "--png", (dir / "c.png").string(), (dir / "copies.bbs").string()}},
    };
    std::printf("%-36s %9s %12s %7s\n", "input", "seconds", "peak KiB", "status");
    for (const auto& run : runs) {
        const Figures f = Run(run.argv);
        std::printf("%-36s %9.3f %12ld %7d\n", run.what, f.seconds, f.peakKiB, f.status);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
