// tallowmire-mecca on a 4.8 MB source made of ordinary display files: a
// light one (mostly text) and a heavy one (mostly brackets). Prints MB/s and
// the program's peak memory beside the sizes of the source and the output.
// Usage: mecca_bench PATH/TO/tallowmire-mecca [FOLDER to keep the sources in]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kSourceBytes = 4800 * 1000;

// A welcome screen, a menu with tests, a bulletin of plain text. (No labels:
// in a file this long their offsets would not fit in five digits.)
const char* const kWelcome =
    "[cls][lightcyan]\xc9\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd"
    "\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbb\r\n"
    "\xba[yellow]  Welcome to [white][sys_name][yellow], [user]!     [lightcyan]\xba\r\n"
    "\xc8\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd"
    "\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xcd\xbc\r\n"
    "[green]You are caller number [lightgreen][usercall][green] today. It is [date] at [time].\r\n"
    "[below normal skip][lightred]Your account is limited: please read the rules bulletin.\r\n"
    "[gray]Your last call was on [lastcall]. You have [remain] minutes left.\r\n";
const char* const kMenu =
    "[cls][white on blue] Main menu [lightgray on black]\r\n\r\n"
    "  [yellow]F[gray]iles       [yellow]M[gray]essages    [yellow]B[gray]ulletins   [yellow]G[gray]oodbye\r\n"
    "[novice]  Press the highlighted letter of a command.\r\n"
    "[menu]FMBG\r\n[choice]F[link]files\r\n[choice]M[display]msgs\r\n[choice]G[quit]\r\n"
    "[lightgreen]File areas are open to every caller.[enter]\r\n[top]\r\n"
    "[lightmagenta]Message areas: [msg_cname] ([msg_nummsg] messages)\r\n";
const char* const kBulletin =
    "[cyan]The board will be down for maintenance on Sunday night, from midnight until about\r\n"
    "three in the morning. During that time the file areas will be reindexed and the new\r\n"
    "message base will be installed. Please log off before midnight, or your call will be\r\n"
    "cut short without warning. We apologise for any trouble this may cause, and thank you\r\n"
    "for your patience while we keep the system running smoothly for everyone.\r\n"
    "[white]-- The sysop\r\n";
const char* const kHeavy =
    "[yellow][bright][dim][on blue][fg red][bg green][steady][blink][white on red][cls][cleol]x"
    "[locate 5 10][up][down][left][right][iftime ge 10:00][ifentered]Y [msg_attr p][menu_cmd goodbye]"
    "[eq sysop/1 skip][acs s30]x[textsize 80 25][comment a longer comment in the middle of the file]\r\n";

std::string MakeSource(const std::vector<const char*>& parts) {
    std::string source;
    while (source.size() < kSourceBytes)
        for (const char* part : parts) source += part;
    source.resize(source.rfind("\r\n", kSourceBytes) + 2);  // whole lines only
    return source;
}

struct Figures {
    double seconds;
    long peakKiB;
};

Figures Run(const std::string& mecca, const std::string& source) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(mecca.c_str(), mecca.c_str(), source.c_str(), (char*)nullptr);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: mecca_bench PATH/TO/tallowmire-mecca\n");
        return 2;
    }
    const std::string mecca = argv[1];
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tallowmire-mecca-bench";
    std::filesystem::create_directories(dir);
    std::FILE* empty = std::fopen((dir / "empty.mec").c_str(), "wb");
    std::fclose(empty);
    const long baseline = Run(mecca, dir / "empty.mec").peakKiB;
    std::printf("tallowmire-mecca on %.1f MB of display files (best of 5); peak memory of an empty file %ld KiB\n",
                kSourceBytes / 1e6, baseline);
    const struct {
        const char* name;
        std::vector<const char*> parts;
    } kinds[] = {{"ordinary files", {kWelcome, kMenu, kBulletin, kBulletin}}, {"mostly brackets", {kHeavy, kMenu}}};
    for (const auto& kind : kinds) {
        const std::string path = dir / "big.mec";
        const std::string source = MakeSource(kind.parts);
        std::FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(source.data(), 1, source.size(), out);
        std::fclose(out);
        Figures best{1e9, 0};
        for (int i = 0; i < 5; ++i) {
            const Figures f = Run(mecca, path);
            best.seconds = std::min(best.seconds, f.seconds);
            best.peakKiB = std::max(best.peakKiB, f.peakKiB);
        }
        const auto output = std::filesystem::exists(dir / "big.bbs") ? std::filesystem::file_size(dir / "big.bbs") : 0;
        std::printf("%-16s %6.1f MB/s   peak memory %6ld KiB (%ld over an empty file; source %zu KiB, output %ju KiB)\n",
                    kind.name, source.size() / 1e6 / best.seconds, best.peakKiB, best.peakKiB - baseline,
                    source.size() / 1024, uintmax_t(output / 1024));
        std::filesystem::remove(dir / "big.bbs");
        if (argc > 2) std::filesystem::copy_file(path, std::string(argv[2]) + "/" + kind.name[0] + ".mec",
                                                 std::filesystem::copy_options::overwrite_existing);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
