#include "host/Walk.h"

#include <cerrno>
#include <deque>
#include <fcntl.h>
#include <unistd.h>

#include "host/Identity.h"

Fd& Fd::operator=(Fd&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) close(fd);
        fd = other.fd;
        other.fd = -1;
    }
    return *this;
}

Fd::~Fd() {
    if (fd >= 0) close(fd);
}

int Fd::Release() {
    const int taken = fd;
    fd = -1;
    return taken;
}

namespace {

constexpr int kLinkHops = 40;  // as the kernel's own limit

// The names of a path, "" and "." left out.
void PushNames(std::deque<std::string>& names, const std::string& path) {
    std::deque<std::string> these;
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string name = path.substr(start, end - start);
        if (!name.empty() && name != ".") these.push_back(name);
        start = end + 1;
    }
    names.insert(names.begin(), these.begin(), these.end());
}

std::string LinkTextAt(int folder, const std::string& name, const struct stat& info) {
    std::string text(size_t(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
    const ssize_t n = readlinkat(folder, name.c_str(), text.data(), text.size());
    text.resize(n > 0 ? size_t(n) : 0);
    return text;
}

std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder == "." ? name : folder + "/" + name;
}

// The kernel's rule for sticky world-writable folders: a link there is
// followed only by its owner or when it belongs to the folder's owner.
bool PlantedInSharedFolder(int folder, const struct stat& link) {
    struct stat info {};
    return fstat(folder, &info) == 0 && (info.st_mode & S_ISVTX) && (info.st_mode & S_IWOTH) &&
           link.st_uid != ActingIdentity().uid && link.st_uid != info.st_uid;
}

}  // namespace

// One loop over the names, kept whole: each name is looked up, judged and
// followed on the folder descriptor and with the identity the names before
// it left, and those two are all the state there is.
Place WalkTo(const std::string& path, bool followLast) {
    Place p;
    const bool absolute = !path.empty() && path[0] == '/';
    Fd folder(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    std::string walked = absolute ? "/" : ".";
    std::deque<std::string> names;
    PushNames(names, path);
    int hops = 0;
    const auto fail = [&](int error, const std::string& at) {
        p.error = error;
        p.path = at;
        return std::move(p);
    };
    if (folder.fd < 0) return fail(errno, walked);
    while (!names.empty()) {
        const std::string name = names.front();
        names.pop_front();
        const bool last = names.empty();
        const std::string here = Joined(walked, name);
        if (name == "..") {
            Fd up(openat(folder.fd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (up.fd < 0) return fail(errno, here);
            folder = std::move(up);
            walked = here;
            continue;
        }
        struct stat info {};
        if (fstatat(folder.fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT || !last) return fail(errno, here);
            info.st_mode = 0;  // a new name
        }
        if (S_ISLNK(info.st_mode) && (!last || followLast)) {
            if (PlantedInSharedFolder(folder.fd, info)) {
                p.refusedLink = here;
                return fail(EACCES, here);
            }
            if (++hops > kLinkHops) return fail(ELOOP, here);
            // What another user's link leads to is acted on with that user's rights.
            if (RunByRoot() && ActingIdentity().uid == 0 && info.st_uid != 0)
                ActFromHereAs(IdentityOf(info.st_uid, info.st_gid), here);
            const std::string target = LinkTextAt(folder.fd, name, info);
            if (target.empty()) return fail(errno ? errno : ENOENT, here);
            if (target[0] == '/') {
                folder = Fd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
                walked = "/";
            }
            PushNames(names, target);
            if (names.empty()) names.push_back(".");  // a link to "/" or "."
            continue;
        }
        if (last) {
            p.folder = std::move(folder);
            p.name = name;
            p.path = here;
            return p;
        }
        if (!S_ISDIR(info.st_mode)) return fail(ENOTDIR, here);
        Fd next(openat(folder.fd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.fd < 0) return fail(errno, here);
        folder = std::move(next);
        walked = here;
    }
    p.folder = std::move(folder);  // the path names a folder itself
    p.name = ".";
    p.path = walked;
    return p;
}

bool StatusAt(const Place& place, struct stat& info) {
    return place.folder.fd >= 0 && fstatat(place.folder.fd, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}
