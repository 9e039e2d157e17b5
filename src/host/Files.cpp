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

int OpenRegularFd(const std::string& hostPath, struct stat& info, bool& notRegular) {
    notRegular = false;
    const int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        notRegular = true;
        close(fd);
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadRegularFile(const std::string& hostPath, std::string& contents, struct stat* status) {
    struct stat info {};
    bool notRegular;
    contents.clear();
    const int fd = OpenRegularFd(hostPath, info, notRegular);
    if (fd < 0) return false;
    if (status) *status = info;
    contents.reserve(size_t(info.st_size));
    char buffer[65536];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        contents.append(buffer, size_t(n));
    }
    const int saved = errno;
    close(fd);
    errno = saved;
    return ok;
}

int OpenRegularFile(const std::string& role, const std::string& dosPath, const std::string& hostPath,
                    const std::string& hintWhenMissing) {
    const std::string name = NameOfFile(role, dosPath, hostPath);
    struct stat info {};
    bool notRegular;
    const int fd = OpenRegularFd(hostPath, info, notRegular);
    if (fd >= 0) return fd;
    if (notRegular) throw RunFailure("cannot read " + name + ": not a regular file");
    throw RunFailure("cannot open " + name + ": " + std::strerror(errno), errno == ENOENT ? hintWhenMissing : "");
}
