/*
 * Opens, reads, lists and replaces files while acting, where root runs the program, as the user
 * who owns the file or its folder. Reads pass through OpenForReading, which walks to the place,
 * may take on the owner's identity, opens the file and then checks what it really got. Writes pass
 * through ReplaceFile: PlaceOutput finds the folder, OutputRefusal judges the old file, and a
 * temporary file beside it is renamed into place. Identity changes last until the enclosing
 * ActingAs scope ends. The temporary's name is shared with a signal handler through file-scope
 * variables, which hold one name at a time.
 */
#include "host/Files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <climits>
#include <cstdlib>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Failure.h"
#include "host/Process.h"

// One write may take fewer bytes than asked, so the loop moves on by what was taken. An
// interrupted call is tried again; a result of 0 counts as failure, or the loop might not end.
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

std::string RefusedLinkText(const std::string& link) {
    return "the link " + link + " in a shared folder belongs to another user: not followed";
}

// On success fd is open and info describes it. On failure fd stays negative and error holds the
// reason, with refusedLink or notRegular set where those apply.
OpenedFile OpenForReading(const std::string& hostPath) {
    OpenedFile opened;
    const ActingAs scope(ActingIdentity());  // whatever the walk takes on ends with the open
    const Place place = WalkTo(hostPath);
    if (place.error) {
        opened.error = place.error;
        opened.refusedLink = place.refusedLink;
        return opened;
    }
    struct stat named {};
    // The status is taken before the open because the owner decides whose rights the open uses. It
    // is compared with the opened file further down.
    if (!StatusAt(place, named)) {
        opened.error = errno;
        return opened;
    }
    // A file of another user's is read with that user's rights.
    if (RunByRoot() && ActingIdentity().uid == 0 && named.st_uid != 0)
        ActFromHereAs(IdentityOf(named.st_uid, named.st_gid), "");
    // O_NONBLOCK keeps the open from waiting on a pipe that has no writer, and O_NOFOLLOW makes it
    // fail if the last name has become a link.
    opened.fd = Fd(openat(place.folder.fd, place.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (opened.fd.fd < 0) {
        opened.error = errno;
        return opened;
    }
    // The check asks the descriptor, not the name, so it holds for the very file that will be
    // read.
    if (fstat(opened.fd.fd, &opened.info) != 0 || !S_ISREG(opened.info.st_mode)) {
        opened.notRegular = true;
        opened.error = S_ISDIR(opened.info.st_mode) ? EISDIR : EINVAL;
        opened.fd = Fd();
        return opened;
    }
    // Another file under the same name passes if its owner is the same, since the rights were
    // chosen by owner alone.
    if (!SameFile(named, opened.info) && named.st_uid != opened.info.st_uid) {  // swapped meanwhile
        opened.error = EAGAIN;
        opened.fd = Fd();
        return opened;
    }
    // Non-blocking mode was wanted for the open only; the reads that follow are ordinary ones.
    fcntl(opened.fd.fd, F_SETFL, fcntl(opened.fd.fd, F_GETFL) & ~O_NONBLOCK);
    return opened;
}

FileResult SystemFailure(int error) {
    return {error == ENOENT ? FileResult::Outcome::Missing : FileResult::Outcome::Failed, error, std::strerror(error), ""};
}

namespace {

// A write that failed for the system's reason: a folder gone is no missing output.
FileResult WriteFailed(int error) { return {FileResult::Outcome::Failed, error, std::strerror(error), ""}; }

// Why a walk to an output's place failed: a link refused, or the system's reason.
FileResult WalkFailure(const Place& place) {
    // The refused link is looked at first, so that the message names the link instead of a bare
    // system error.
    if (!place.refusedLink.empty())
        return {FileResult::Outcome::Refused, EACCES, RefusedLinkText(place.refusedLink), ""};
    return WriteFailed(place.error);
}

// Why a file could not be opened, as a result to choose by.
FileResult NotOpened(const OpenedFile& opened) {
    FileResult result;
    result.error = opened.error;
    if (!opened.refusedLink.empty()) {
        result.outcome = FileResult::Outcome::Refused;
        result.why = RefusedLinkText(opened.refusedLink);
    } else if (opened.notRegular) {
        result.outcome = FileResult::Outcome::Refused;
        // The system's text for EINVAL would not tell the user what is wrong, so it gets its own
        // words; a folder keeps the system's text for EISDIR.
        result.why = opened.error == EINVAL ? "not a regular file" : std::strerror(opened.error);
    } else {
        result = SystemFailure(opened.error);
    }
    return result;
}

}  // namespace

// A limit of size_t(-1) means none, and is tested apart because adding 1 to it would give 0.
// Otherwise one byte more than the limit is read: with limit 100 a 500-byte file yields 101 bytes,
// which tells the caller it was too large.
FileResult ReadRegularFile(const std::string& hostPath, std::string& contents, struct stat* status, size_t limit) {
    contents.clear();
    OpenedFile opened = OpenForReading(hostPath);
    if (opened.fd.fd < 0) return NotOpened(opened);
    if (status) *status = opened.info;
    const size_t size = size_t(opened.info.st_size);
    if (!ReadUpTo(opened.fd.fd, limit == size_t(-1) ? size : std::min(size, limit + 1), contents)) {
        contents.clear();
        return SystemFailure(errno);
    }
    return {};
}

// A negative stop reads until wanted bytes or the end of the file. Otherwise reading ends after
// the first read that holds the byte stop, so contents may run on past that byte.
bool ReadUpTo(int fd, size_t wanted, std::string& contents, int stop) {
    constexpr size_t kChunk = size_t(1) << 20;  // a stop is looked for chunk by chunk
    contents.clear();
    if (stop < 0) contents.reserve(wanted);
    while (contents.size() < wanted) {
        const size_t at = contents.size();
        contents.resize(at + std::min(wanted - at, stop < 0 ? wanted - at : kChunk));
        const ssize_t n = read(fd, contents.data() + at, contents.size() - at);
        // Cut back to what arrived, so that a short, interrupted or failed read leaves no zero
        // bytes at the end.
        contents.resize(at + size_t(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;  // cut short meanwhile: what is there
        if (stop >= 0 && std::memchr(contents.data() + at, stop, size_t(n))) break;
    }
    return true;
}

// The throwing form of OpenForReading. The hint goes with the failure only when the file is
// missing, not when it is refused or unreadable.
Fd OpenRegularFile(const std::string& role, const std::string& dosPath, const std::string& hostPath,
                   const std::string& hintWhenMissing) {
    OpenedFile opened = OpenForReading(hostPath);
    if (opened.fd.fd >= 0) return std::move(opened.fd);
    const std::string name = NameOfFile(role, dosPath, hostPath);
    if (opened.notRegular) throw RunFailure("cannot read " + name + ": not a regular file");
    const FileResult why = NotOpened(opened);
    throw RunFailure("cannot open " + name + ": " + why.why,
                     why.outcome == FileResult::Outcome::Missing ? hintWhenMissing : "");
}

namespace {

// The first folder above path (as written) that anyone may change entries of.
std::string OpenFolderAbove(const std::string& path) {
    // Works on the text of the path: "a/b/c" tries "a/b", "a" and then ".", while "/x/y" tries
    // "/x" and then "/".
    std::string folder = path;
    while (true) {
        const size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos) folder = ".";
        else folder = slash == 0 ? "/" : folder.substr(0, slash);
        struct stat info {};
        // In a folder with the sticky bit, users cannot rename or remove each other's entries, so
        // being writable by everyone does not count there.
        if (stat(folder.c_str(), &info) == 0 && (info.st_mode & S_IWOTH) && !(info.st_mode & S_ISVTX)) return folder;
        if (folder == "/" || folder == ".") return "";
    }
}

}  // namespace

// Returns the file itself or the folder that is open to everyone, or "" when none is found. The
// second search uses the resolved path, since links may lead through folders that the written path
// does not name.
std::string AnyoneMayChange(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) == 0 && (info.st_mode & S_IWOTH)) return path;
    if (const std::string folder = OpenFolderAbove(path); !folder.empty()) return folder;
    char real[PATH_MAX];
    if (realpath(path.c_str(), real)) return OpenFolderAbove(real);
    return "";
}

// Finds whose rights OpenForReading would use, without keeping them: the scope ends on return. The
// result is built before that, so it can still be an identity the walk took on.
Identity ReaderOf(const std::string& path) {
    if (!RunByRoot()) return ActingIdentity();
    const ActingAs scope(OwnIdentity());
    const Place place = WalkTo(path);
    struct stat named {};
    if (ActingIdentity().uid == 0 && !place.error && StatusAt(place, named) && named.st_uid != 0)
        return IdentityOf(named.st_uid, named.st_gid);
    return ActingIdentity();
}

std::vector<std::string> FolderEntries(int folder) {
    std::vector<std::string> names;
    // Opening "." anew gives the listing a read position of its own, so the caller's descriptor is
    // not moved and stays open.
    Fd fd(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd < 0) return names;
    DIR* dir = fdopendir(fd.fd);
    if (!dir) return names;
    fd.Release();  // the listing owns it now
    while (const dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
    closedir(dir);
    // readdir promises no order; sorting gives the same list on every run.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> FolderEntries(const std::string& path) {
    const Fd folder(open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.fd < 0 ? std::vector<std::string>() : FolderEntries(folder.fd);
}

// Compares text only, so both paths must be in the same resolved form. "/a/b" is below "/a", but
// "/ab" and "/a" itself are not.
bool PathBelow(const std::string& folder, const std::string& real) {
    return real.size() > folder.size() && real.compare(0, folder.size(), folder) == 0 && real[folder.size()] == '/';
}

// Inode numbers are unique only within one file system, hence the device too.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool SameFile(const std::string& a, const std::string& b) {
    struct stat x {}, y {};
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && SameFile(x, y);
}

// stat follows links, so a link to a folder counts as a folder; a path that cannot be looked up
// does not.
bool IsFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Nanoseconds decide only within the same second. Equal times give false both ways round.
bool ChangedAfter(const struct stat& a, const struct stat& b) {
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// May change the acting identity to the folder's owner and leaves it so; callers hold an ActingAs
// scope to bound this.
OutputPlace PlaceOutput(const std::string& path) {
    OutputPlace out;
    out.place = WalkTo(path);
    if (out.place.error == ENOENT && out.place.folder.fd < 0) return out;
    struct stat folder {};
    if (RunByRoot() && ActingIdentity().uid == 0 && out.place.folder.fd >= 0 && fstat(out.place.folder.fd, &folder) == 0 &&
        folder.st_uid != 0) {
        // "/srv/out" gives "/srv"; "/out" gives an empty text, which stands for "/".
        const std::string where = out.place.path.substr(0, out.place.path.rfind('/'));
        ActFromHereAs(IdentityOf(folder.st_uid, folder.st_gid), where.empty() ? "/" : where);
    }
    if (!out.place.error) out.exists = StatusAt(out.place, out.old);
    return out;
}

namespace {

// The group a new file in the folder gets from this run: the folder's where
// it hands its group on, else the run's own.
gid_t NewFileGroup(int folder) {
    struct stat info {};
    if (fstat(folder, &info) == 0 && (info.st_mode & S_ISGID)) return info.st_gid;
    return ActingIdentity().gid;
}

}  // namespace

// An empty result means go ahead, and one with only a note means go ahead but tell the user that
// the owner or group changes. Replacing puts a new file under the name, so without root the old
// owner cannot be kept.
FileResult OutputRefusal(const OutputPlace& out) {
    const auto refused = [](const std::string& why, int error = 0) {
        return FileResult{FileResult::Outcome::Refused, error, why, ""};
    };
    if (out.place.error) return WalkFailure(out.place);
    if (!out.exists) return {};
    if (S_ISDIR(out.old.st_mode)) return refused("is a folder", EISDIR);
    if (!S_ISREG(out.old.st_mode)) return refused("not a regular file", EINVAL);
    if (RunByRoot()) return {};  // root gives the new file the old owner
    const Identity& me = ActingIdentity();
    const bool keepsOwner = out.old.st_uid == me.uid;
    const bool keepsGroup = InGroups(me, out.old.st_gid);
    if (keepsOwner && keepsGroup) return {};
    const gid_t group = keepsGroup ? out.old.st_gid : NewFileGroup(out.place.folder.fd);
    const mode_t mode = out.old.st_mode & 07777;
    const Identity owner = IdentityOf(out.old.st_uid, out.old.st_gid);
    char octal[8];
    std::snprintf(octal, sizeof octal, "%04o", unsigned(mode));
    // An old file of another user with mode 0600 would shut that user out once it is mine, so it
    // is refused; with 0644 the user can normally still read it, and a note is enough.
    if (!MayRead(owner, me.uid, group, mode))
        return refused("it belongs to " + UserName(out.old.st_uid) + ", who could not read the new file (it would be " +
                       OwnerName(me.uid, group) + ", mode " + octal + "): not replaced");
    FileResult changesHands;
    changesHands.note = out.place.path + " now belongs to " + OwnerName(me.uid, group) + " (it belonged to " +
           OwnerName(out.old.st_uid, out.old.st_gid) + "; mode " + octal + " still lets " + UserName(out.old.st_uid) +
           " read it)";
    return changesHands;
}

// O_EXCL makes the open fail if the name exists, even as a link, so the file is new. Only a taken
// name leads to another try; other errors return at once with errno set.
Fd CreateUnique(int folder, const std::string& prefix, std::string& name, int flags) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = prefix;
        for (int i = 0; i < 6; ++i) name += letters[random() % (sizeof letters - 1)];
        const int fd = openat(folder, name.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return Fd(fd);
    }
    errno = EEXIST;
    return Fd();
}

// Returns whether both owner and group were given back. If not, the group alone is tried, with
// uid_t(-1) leaving the owner as it is; the mode is set in either case.
bool KeepOwner(int fd, const struct stat& old) {
    bool kept;
    {
        const ActingAs asRoot(OwnIdentity());  // the owner given back is root's to give
        kept = fchown(fd, old.st_uid, old.st_gid) == 0;
        if (!kept && fchown(fd, uid_t(-1), old.st_gid) != 0) {
        }
        fchmod(fd, old.st_mode & 07777);  // after the owner: a change of owner clears set-id bits
    }
    return kept;
}

// Syncing a file does not cover its name in the folder, so a rename could be lost in a crash. A
// failure here is not reported.
void SyncFolder(int folder) {
    const Fd readable(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (readable.fd >= 0) fsync(readable.fd);
}

namespace {

// The temporary file ReplaceFile is writing, for a signal handler.
int pendingFolder = -1;
// A fixed array, because a signal handler must not allocate memory or touch a string that is being
// changed.
char pendingTemporary[256];
volatile sig_atomic_t pendingSet = 0;

void OnEndingSignal(int sig) {
    if (pendingSet) unlinkat(pendingFolder, pendingTemporary, 0);
    DieOf(sig);
}

// Noted while it exists: copied before the flag is set, cleared after.
void NoteTemporary(int folder, const std::string& name) {
    pendingSet = 0;
    // An empty name ends the noting; a name too long for the buffer is left unnoted.
    if (name.empty() || name.size() >= sizeof pendingTemporary) return;
    std::memcpy(pendingTemporary, name.c_str(), name.size() + 1);
    pendingFolder = folder;
    pendingSet = 1;
}

}  // namespace

void RemoveTemporaryOnSignal() {
    struct sigaction action {};
    action.sa_handler = OnEndingSignal;
    sigemptyset(&action.sa_mask);
    // Blocks the other ending signals while the handler runs, so that one cannot interrupt
    // another.
    for (const int sig : kEndingSignals) sigaddset(&action.sa_mask, sig);
    for (const int sig : kEndingSignals) sigaction(sig, &action, nullptr);
}

// The old contents stay under the name until the rename, so a failed write leaves them whole. With
// mayReplace false an existing file gives Exists.
FileResult ReplaceFile(const std::string& path, const std::string& bytes, bool mayReplace) {
    const ActingAs scope(OwnIdentity());  // an output is judged afresh: its folder's owner writes it
    const OutputPlace out = PlaceOutput(path);
    FileResult written = OutputRefusal(out);
    if (!written.Done()) return written;
    const auto failed = [&](int error) {
        FileResult failure = WriteFailed(error);
        failure.note = written.note;
        return failure;
    };
    if (out.exists && !mayReplace) {
        written.outcome = FileResult::Outcome::Exists;
        return written;
    }
    const int folder = out.place.folder.fd;
    std::string temporary;
    // It lies in the same folder because a rename cannot cross file systems. At most 200 bytes of
    // the name, a dot and 6 letters make 207, which fits pendingTemporary.
    Fd fd = CreateUnique(folder, out.place.name.substr(0, 200) + ".", temporary);
    if (fd.fd < 0) return failed(errno);
    NoteTemporary(folder, temporary);
    // Done before any byte is written, so the new contents are not left under a wider mode
    // meanwhile.
    if (out.exists) KeepOwner(fd.fd, out.old);
    // The data must reach the disk before the rename, or a crash could leave the name on an
    // incomplete file.
    bool ok = WriteAll(fd.fd, bytes.data(), bytes.size()) && fdatasync(fd.fd) == 0;
    int saved = errno;
    // close can report a late write error. An earlier error is kept, as it is the cause.
    if (close(fd.Release()) != 0 && ok) ok = false, saved = errno;
    if (ok) {
        if (mayReplace) {
            ok = renameat(folder, temporary.c_str(), folder, out.place.name.c_str()) == 0;
        } else {
            // Only a new name: atomically where the file system can, else by a hard link.
            ok = renameat2(folder, temporary.c_str(), folder, out.place.name.c_str(), RENAME_NOREPLACE) == 0;
            // These errors mean that the rename flag is not supported. A hard link also fails if
            // the name is taken, and once made it leaves the temporary name to be removed.
            if (!ok && (errno == EINVAL || errno == ENOSYS) &&
                (ok = linkat(folder, temporary.c_str(), folder, out.place.name.c_str(), 0) == 0))
                unlinkat(folder, temporary.c_str(), 0);
        }
        saved = errno;
    }
    if (!ok) unlinkat(folder, temporary.c_str(), 0);
    // Cleared only after the temporary is renamed or removed, so a signal before this point can
    // still clean up.
    NoteTemporary(-1, "");
    // The name was taken between the check above and the rename; the caller gets the same answer
    // as if it had been there from the start.
    if (!ok && saved == EEXIST) {
        written.outcome = FileResult::Outcome::Exists;
        return written;
    }
    if (!ok) return failed(saved);
    SyncFolder(folder);
    return written;
}

// Makes the folders from the top down: for "a/b/c" first "a", then "a/b", then the last. The first
// failure ends it, and folders already made stay.
FileResult MakeFolders(const std::string& path) {
    if (path.empty() || IsFolder(path)) return {};
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (FileResult above = MakeFolders(path.substr(0, slash)); !above.Done()) return above;
    const ActingAs scope(OwnIdentity());
    const OutputPlace out = PlaceOutput(path);
    if (out.place.error) return WalkFailure(out.place);
    // EEXIST is let pass because another program may have made the folder since IsFolder looked.
    if (mkdirat(out.place.folder.fd, out.place.name.c_str(), 0777) != 0 && errno != EEXIST) return WriteFailed(errno);
    return {};
}
