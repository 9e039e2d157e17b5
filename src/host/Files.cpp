#include "host/Files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/Failure.h"

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

std::string NameOfFile(const std::string& role, const std::string& dosPath, const std::string& hostPath) {
    return role + " " + dosPath + " (" + hostPath + ")";
}

int OpenRegularFile(const std::string& role, const std::string& dosPath, const std::string& hostPath,
                    const std::string& hintWhenMissing) {
    const std::string name = NameOfFile(role, dosPath, hostPath);
    // Not blocking: opening a FIFO would wait for a writer.
    const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw RunFailure("cannot open " + name + ": " + std::strerror(errno), errno == ENOENT ? hintWhenMissing : "");
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        throw RunFailure("cannot read " + name + ": not a regular file");
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}
