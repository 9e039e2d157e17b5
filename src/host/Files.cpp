/*
 * Reads and replaces whole files under one rule about links: both sides ask SharedFolderLink
 * before they open or create anything, and refuse when it names a link. Reading goes through one
 * opener that lets only regular files pass. Replacing follows the links to the real target, fills
 * a temporary file beside it and moves that into place, and the order of owner, mode, data, sync
 * and rename matters. A signal handler learns the temporary name through static storage, which
 * holds one name at a time.
 */
#include "host/Files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Failure.h"
#include "host/Process.h"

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
    if (!SharedFolderLink(hostPath).empty()) {
        errno = EACCES;  // a link planted in a shared folder is not followed
        return -1;
    }
    // Without O_NONBLOCK, opening a FIFO would wait for a writer. The type is then taken from the
    // descriptor, so the file checked is the file read.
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

bool ReadRegularFile(const std::string& hostPath, std::string& contents, struct stat* status, size_t limit) {
    struct stat info {};
    bool notRegular;
    contents.clear();
    const int fd = OpenRegularFd(hostPath, info, notRegular);
    if (fd < 0) return false;
    if (status) *status = info;
    contents.reserve(std::min(size_t(info.st_size), limit == size_t(-1) ? limit : limit + 1));
    char buffer[65536];
    bool ok = true;
    while (contents.size() <= limit || limit == size_t(-1)) {
        // With a limit of 100 the first read asks for at most 101 bytes; once 101 are in, the loop
        // ends with ok still true. The size from fstat only guides the reserve, so a file that
        // grows is still read to its end or the limit.
        const size_t wanted = limit == size_t(-1) ? sizeof buffer : std::min(sizeof buffer, limit + 1 - contents.size());
        const ssize_t n = read(fd, buffer, wanted);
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
    struct stat info {};
    bool notRegular;
    const int fd = OpenRegularFd(hostPath, info, notRegular);
    if (fd >= 0) return fd;
    const std::string name = NameOfFile(role, dosPath, hostPath);
    if (errno == EACCES)  // a refusal: a planted link, or the file's own permissions
        if (const std::string link = SharedFolderLink(hostPath); !link.empty())
            throw RunFailure("cannot open " + name + ": the link " + link +
                             " in a shared folder belongs to another user: not followed");
    if (notRegular) throw RunFailure("cannot read " + name + ": not a regular file");
    throw RunFailure("cannot open " + name + ": " + std::strerror(errno), errno == ENOENT ? hintWhenMissing : "");
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool SameFile(const std::string& a, const std::string& b) {
    struct stat x {}, y {};
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && SameFile(x, y);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ChangedAfter(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

namespace {

// What the symbolic link at path (whose lstat is info) names; "" when it
// cannot be read.
std::string LinkText(const std::string& path, const struct stat& info) {
    // Some links, such as those under /proc, report size 0 and get room for 4096 bytes. readlink
    // adds no NUL, so the length comes from its result.
    std::string link(size_t(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t n = readlink(path.c_str(), link.data(), link.size());
    link.resize(n > 0 ? size_t(n) : 0);
    return link;
}

}  // namespace

std::string WriteTarget(const std::string& path) {
    std::string target = path;
    // The cap ends a circle of links. A link to a missing file gives that missing name, so a write
    // creates the file there.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return target;
        const std::string link = LinkText(target, info);
        if (link.empty()) return target;
        const size_t slash = target.rfind('/');
        // A relative link counts from the folder it stands in: /srv/a/f naming b/g leads to
        // /srv/a/b/g.
        target = link[0] == '/' || slash == std::string::npos ? link : target.substr(0, slash + 1) + link;
    }
    return target;
}

std::string SharedFolderLink(const std::string& path) {
    // done is the part already walked, with no link left in it; "" stands for the root, as a "/"
    // is put before each part.
    std::string rest = path, done = path.size() && path[0] == '/' ? "" : ".";
    for (int hops = 0; hops < 40 && !rest.empty();) {
        const size_t start = rest.find_first_not_of('/');
        if (start == std::string::npos) break;
        const size_t end = rest.find('/', start);
        const std::string part = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
        rest = end == std::string::npos ? "" : rest.substr(end);
        const std::string here = done + "/" + part;
        struct stat info {}, folder {};
        if (lstat(here.c_str(), &info) != 0) return "";  // a new name: nothing to follow
        if (!S_ISLNK(info.st_mode)) {
            done = here;
            continue;
        }
        const std::string folderPath = done.empty() ? "/" : done;
        if (stat(folderPath.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH) &&
            info.st_uid != geteuid() && info.st_uid != folder.st_uid)
            return here;
        const std::string link = LinkText(here, info);
        if (link.empty()) return "";
        if (link[0] == '/') done = "";
        // What the link names is walked before the remainder, so links inside it are checked too.
        // For /tmp/l/x with l naming /srv/d, done becomes empty and rest "//srv/d/x"; a relative
        // link goes on from the folder that holds it.
        rest = "/" + link + rest;
        ++hops;
    }
    return "";
}

void SyncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

namespace {

// The temporary file ReplaceFile is writing, for a signal handler.
char pendingTemporary[4096];
// The handler can run between any two steps, so it reads the path only while this is set; a plain
// array spares it any allocation.
volatile sig_atomic_t pendingSet = 0;

void OnEndingSignal(int sig) {
    if (pendingSet) unlink(pendingTemporary);
    DieOf(sig);
}

// Noted while it exists: copied before the flag is set, cleared after.
void NoteTemporary(const std::string& path) {
    // Cleared first, so that a signal during the copy never meets half a path.
    pendingSet = 0;
    if (path.empty() || path.size() >= sizeof pendingTemporary) return;
    std::memcpy(pendingTemporary, path.c_str(), path.size() + 1);
    pendingSet = 1;
}

}  // namespace

void RemoveTemporaryOnSignal() {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    // The mask has to be full before the first handler is installed: one ending signal then holds
    // the others back while the file is removed.
    for (const int sig : kEndingSignals) sigaddset(&action.sa_mask, sig);
    for (const int sig : kEndingSignals) sigaction(sig, &action, nullptr);
}

bool KeepOwner(int fd, const struct stat& old) {
    if (fchown(fd, old.st_uid, old.st_gid) == 0) return true;
    // An ordinary user can rarely give a file away but may set a group they belong to; uid_t(-1)
    // leaves the owner as it is.
    if (fchown(fd, uid_t(-1), old.st_gid) != 0) {}
    return false;
}

std::string ReplaceFile(const std::string& path, const std::string& bytes, bool mayReplace) {
    if (const std::string link = SharedFolderLink(path); !link.empty())
        return "the link " + link + " in a shared folder belongs to another user: not followed";
    const std::string target = WriteTarget(path);
    struct stat old {};
    const bool exists = stat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? "is a folder" : "not a regular file";
    if (exists && !mayReplace) return "exists";
    // Beside the target, as rename cannot cross file systems. mkostemp turns the X's into a free
    // name and creates the file with mode 0600.
    std::string temporary = target + ".XXXXXX";
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    NoteTemporary(temporary);
    mode_t mode = 0666;
    if (exists) {
        mode = old.st_mode & 07777;
        KeepOwner(fd, old);
    } else {
        // umask can be read only by setting it, so it is put back at once; a mask of 022 makes
        // 0666 into 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode &= ~mask;
    }
    // The data is synced before the rename, or a power cut could leave the final name on an
    // incomplete file.
    bool ok = fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && fdatasync(fd) == 0;
    int saved = errno;
    if (close(fd) != 0 && ok) ok = false, saved = errno;
    if (ok) {
        if (mayReplace) {
            ok = rename(temporary.c_str(), target.c_str()) == 0;
        } else {
            // Only a new name: atomically where the file system can, else by a hard link.
            ok = renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0;
            // Both ways fail with EEXIST when another program took the name since the check above.
            // A hard link leaves two names, so the temporary one is removed.
            if (!ok && (errno == EINVAL || errno == ENOSYS) && (ok = link(temporary.c_str(), target.c_str()) == 0))
                unlink(temporary.c_str());
        }
        saved = errno;
    }
    if (!ok) unlink(temporary.c_str());
    // Withdrawn only after the temporary name is gone, so a signal before this still removes it.
    NoteTemporary("");
    if (!ok) return saved == EEXIST ? "exists" : std::strerror(saved);
    SyncFolderOf(target);
    return "";
}
