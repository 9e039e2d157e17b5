// The header copy against cat on the same large file: throughput and memory.
// Usage: header_bench [MEGABYTES]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bulletin/BulletinFile.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void MakeHeader(const std::string& path, size_t megabytes, bool oneLine) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string block;
    while (block.size() < (1 << 20)) block += oneLine ? std::string(80, 'x') : std::string(78, 'x') + "\r\n";
    block.resize(1 << 20);
    for (size_t i = 0; i < megabytes; ++i)
        if (write(fd, block.data(), block.size()) != ssize_t(block.size())) std::exit(1);
    close(fd);
}

}  // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 512;
    const std::string dir = std::filesystem::temp_directory_path() / "tallowmire-header-bench";
    std::filesystem::create_directories(dir);
    std::printf("header copy of %zu MiB, cat of the same file as the reference\n", megabytes);
    for (bool oneLine : {false, true}) {
        MakeHeader(dir + "/header.mec", megabytes, oneLine);
        sync();
        auto start = std::chrono::steady_clock::now();
        if (system(("cat " + dir + "/header.mec > " + dir + "/cat.out").c_str()) != 0) return 1;
        const double cat = Seconds(start);
        start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            BulletinFile file;
            OpenBulletin(file, dir + "/out.mec", dir + "/header.mec");
            CloseBulletin(file);
            _exit(0);
        }
        int status;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        const double copy = Seconds(start);
        std::printf("%-22s tallowmire %6.0f MiB/s   cat %6.0f MiB/s   ratio %4.2f   peak memory %5ld KiB\n",
                    oneLine ? "one line, no line ends" : "78-byte CR LF lines", megabytes / copy, megabytes / cat,
                    cat / copy, usage.ru_maxrss);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
