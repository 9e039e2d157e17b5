#include "bulletin/BulletinFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/DosPath.h"
#include "host/Files.h"
#include "records/Config.h"
#include "base/Failure.h"
#include "base/Text.h"
#include "base/Cp437.h"

namespace {

[[noreturn]] void FileFailure(const std::string& what, const std::string& name) {
    throw RunFailure(what + " " + name + ": " + std::strerror(errno));
}

// After a failed write, the file is cut back to the end of its last CR LF,
// so that it holds whole lines only.
void CutToWholeLines(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
    char buffer[4096];
    off_t end = info.st_size, keep = 0;
    bool lfAfter = false;  // the byte after this chunk is a LF
    while (end > 0 && keep == 0) {
        const off_t start = std::max<off_t>(0, end - off_t(sizeof buffer));
        const ssize_t n = pread(fd, buffer, size_t(end - start), start);
        if (n != end - start) return;
        for (ssize_t i = n - 1; i >= 0 && keep == 0; --i) {
            if (buffer[i] == '\r' && (i + 1 < n ? buffer[i + 1] == '\n' : lfAfter)) keep = start + i + 2;
        }
        lfAfter = buffer[0] == '\n';
        end = start;
    }
    if (ftruncate(fd, keep) != 0) return;
}

void WriteAll(int fd, const char* data, size_t size, const std::string& name) {
    if (::WriteAll(fd, data, size)) return;
    const int error = errno;
    CutToWholeLines(fd);
    errno = error;
    FileFailure("cannot write", name);
}

void WriteLine(BulletinFile& file, const std::string& line) {
    const std::string bytes = line + "\r\n";
    WriteAll(file.fd.fd, bytes.data(), bytes.size(), file.name);
}

}  // namespace

std::string TitleField(const std::string& title) {
    const long long length = (long long)title.size();
    const long long k = RoundToWhole(double(length) / 2.0);
    const long long n = RoundToWhole(30.5 - double(k));
    return Spaces(n) + title + Spaces(61 - n - length);
}

std::string PauseLine(int pauseSeconds) {
    if (pauseSeconds < 1 || pauseSeconds > 10) return {};
    std::string line = "[pause";
    for (int word = 2; word <= 2 * pauseSeconds; ++word) line += " pause";
    return line + "]";
}

std::string BodyLine(const BulletinOptions& o, const std::string& text) {
    return o.lineColourToken + o.borderSide + o.textColourToken + " " + text +
           Spaces(kBodyWidth - (long long)text.size()) + " " + o.lineColourToken + o.borderSide;
}

// True when the chunk copies unchanged: no NUL, no Ctrl-Z, and every CR that
// ends a line has its LF right after it. A CR right after a LF that is data
// (not the LF of a CR LF pair) is data itself. endsLine tells whether the
// chunk ends with a line end.
bool CopiesUnchanged(const char* p, size_t n, bool afterLf, bool& endsLine) {
    if (n < 2 || std::memchr(p, '\0', n) || std::memchr(p, '\x1A', n)) return false;
    const char* const end = p + n;
    const char* lastLineEnd = nullptr;
    for (const char* cr = static_cast<const char*>(std::memchr(p, '\r', n)); cr;
         cr = cr + 1 < end ? static_cast<const char*>(std::memchr(cr + 1, '\r', size_t(end - cr - 1))) : nullptr) {
        const bool dataCr = cr == p ? afterLf : cr[-1] == '\n' && !(cr - 2 >= p && cr - 2 == lastLineEnd);
        if (dataCr) continue;
        if (cr + 1 == end || cr[1] != '\n') return false;
        lastLineEnd = cr;
    }
    endsLine = lastLineEnd == end - 2;
    return true;
}

namespace {

// Where a header copy stands between two chunks of it.
struct HeaderCopy {
    bool afterLf = false;         // the last byte copied was an LF (a CR after it is data)
    bool afterLineEndCr = false;  // a CR was written as a line end: an LF right after it is its own
    bool lineOpen = false;        // the last line written has no line end yet
};

// A chunk that is not plain CR LF lines, byte by byte into out. True when a
// Ctrl-Z ends the header.
bool CopyHeaderBytes(const char* p, const char* end, HeaderCopy& h, std::string& out) {
    // Only four bytes need a decision; runs of all others are copied whole.
    static const auto special = [] {
        std::array<bool, 256> table{};
        for (unsigned char ch : {'\0', '\n', '\r', '\x1A'}) table[ch] = true;
        return table;
    }();
    while (p < end) {
        const char* run = p;
        while (run < end && !special[(unsigned char)*run]) ++run;
        if (run > p) {
            out.append(p, size_t(run - p));
            h.lineOpen = true;
            h.afterLf = h.afterLineEndCr = false;
            p = run;
            continue;
        }
        const char ch = *p++;
        if (ch == '\x1A') return true;
        if (ch == '\0') continue;
        if (h.afterLineEndCr) {
            h.afterLineEndCr = false;
            if (ch == '\n') continue;  // the LF of a CR LF pair
        }
        if (ch == '\r' && !h.afterLf) {
            out += "\r\n";
            h.afterLineEndCr = true;
            h.lineOpen = h.afterLf = false;
            continue;
        }
        out += ch;
        h.lineOpen = true;
        h.afterLf = ch == '\n';
    }
    return false;
}

}  // namespace

void CopyHeader(int fromFd, int toFd, const std::string& toName) {
    std::vector<char> in(size_t(1) << 18);
    std::string out;
    out.reserve(in.size() * 2);
    HeaderCopy h;
    for (bool ended = false; !ended;) {
        const ssize_t n = read(fromFd, in.data(), in.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            FileFailure("cannot read the header for", toName);
        }
        if (n == 0) break;
        const char* const end = in.data() + n;
        bool endsLine = false;
        if (!h.afterLineEndCr && CopiesUnchanged(in.data(), size_t(n), h.afterLf, endsLine)) {
            // The usual header: CR LF lines. Written as read.
            WriteAll(toFd, in.data(), size_t(n), toName);
            h.lineOpen = !endsLine;
            h.afterLf = end[-1] == '\n' && !endsLine;
            continue;
        }
        ended = CopyHeaderBytes(in.data(), end, h, out);
        WriteAll(toFd, out.data(), out.size(), toName);
        out.clear();
    }
    if (h.lineOpen) WriteAll(toFd, "\r\n", 2, toName);
}

namespace {

// Another run's partial file for a name of this folder that differs from
// ours only in letter case (a DOS path names one file in any case), held
// locked: "" when there is none.
std::string TwinBeingWritten(const BulletinFile& file) {
    for (const std::string& entry : FolderEntries(file.folder.fd)) {
        if (entry == file.partialName || LowerCase(entry) != LowerCase(file.partialName)) continue;
        const Fd other(openat(file.folder.fd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (other.fd >= 0 && flock(other.fd, LOCK_EX | LOCK_NB) != 0) return entry;
    }
    return "";
}

// The partial file, made under a name of its own, locked, and only then
// given the partial's name, so that it never shows unlocked. A partial file
// that another run holds locked is that run's: this run changes nothing.
// One whose run has ended is replaced. The folder is locked meanwhile, so
// that two runs on names of different case see each other.
Fd CreateLockedPartial(BulletinFile& file) {
    const int folder = file.folder.fd;
    const Fd folderLock(openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderLock.fd >= 0) flock(folderLock.fd, LOCK_EX);  // held only while the partial file is made
    const auto busy = [&](const std::string& partial) {
        throw RunFailure("cannot write " + file.name + ": another run is writing it (" + partial + ")");
    };
    if (const std::string twin = TwinBeingWritten(file); !twin.empty())
        busy(file.partialPath.substr(0, file.partialPath.size() - file.partialName.size()) + twin);
    std::string fresh;
    Fd fd = CreateUnique(folder, file.partialName.substr(0, 200) + ".", fresh, O_RDWR);  // a failed write is read back
    if (fd.fd < 0) FileFailure("cannot create", file.name);
    flock(fd.fd, LOCK_EX);  // no one else knows the name yet
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (linkat(folder, fresh.c_str(), folder, file.partialName.c_str(), 0) == 0) {
            unlinkat(folder, fresh.c_str(), 0);
            return fd;
        }
        if (errno != EEXIST) break;
        const Fd old(openat(folder, file.partialName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (old.fd < 0) continue;  // gone meanwhile: try again
        struct stat held {}, named {};
        if (flock(old.fd, LOCK_EX | LOCK_NB) != 0) {
            unlinkat(folder, fresh.c_str(), 0);
            busy(file.partialPath);
        }
        // Removed only while it is still the file that was locked.
        if (fstat(old.fd, &held) == 0 && fstatat(folder, file.partialName.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(held, named))
            unlinkat(folder, file.partialName.c_str(), 0);
    }
    const int error = errno;
    unlinkat(folder, fresh.c_str(), 0);
    errno = error;
    FileFailure("cannot create", file.name);
}

// The replaced file's mode, owner and group, as far as this run may give
// them; what could not be kept is said in file.ownerNote.
void KeepOwnership(BulletinFile& file, int fd, const struct stat& old) {
    const bool kept = KeepOwner(fd, old);
    struct stat now {};
    if (kept || fstat(fd, &now) != 0) return;
    file.ownerNote = "tallowmire: " + PrintableText(file.target) + " now belongs to " + OwnerName(now.st_uid, now.st_gid) +
                     " (it belonged to " + OwnerName(old.st_uid, old.st_gid) + ")";
}

void RefuseReadFile(const BulletinFile& file, const std::string& name, const struct stat& read, const char* what) {
    struct stat there {};
    if (fstatat(file.folder.fd, name.c_str(), &there, 0) == 0 && SameFile(there, read))
        throw RunFailure("cannot write " + file.name + ": " + file.partialPath + " is " + what);
}

}  // namespace

namespace {

Fd OpenHeader(const std::string& headerFilePath, const std::string& headerPath, const Identity* reader) {
    const ActingAs as(reader ? *reader : ActingIdentity());
    RefuseChangeableByAnyone(NameOfFile("the header", headerFilePath, headerPath), headerPath);
    return OpenRegularFile("the header", headerFilePath, headerPath);
}

}  // namespace

void OpenBulletin(BulletinFile& file, const std::string& outputPath, const std::string& headerFilePath,
          const std::string& configHostPath, const Identity* headerReader) {
    // The header first: a header that cannot be read leaves an existing
    // bulletin as it was.
    const std::string headerPath = ResolveDosPath(headerFilePath);
    const Fd header = OpenHeader(headerFilePath, headerPath, headerReader);
    struct stat headerInfo {};
    fstat(header.fd, &headerInfo);
    const ActingAs scope(OwnIdentity());  // its folder's owner writes the bulletin
    file.hostPath = ResolveDosPath(outputPath);
    file.name = NameOfFile("the bulletin", outputPath, file.hostPath);
    // Written with the rights of the folder's owner (in a run by root) from here on.
    OutputPlace out = PlaceOutput(file.hostPath);
    const FileResult may = OutputRefusal(out);
    if (!may.Done()) {
        if (may.outcome == FileResult::Outcome::Failed) {  // the walk failed for the system's reason
            errno = may.error;
            FileFailure("cannot create", file.name);
        }
        const bool notRegular = out.exists && !S_ISREG(out.old.st_mode);
        throw RunFailure("cannot write " + file.name + ": " + (notRegular ? "it is not a regular file" : may.why));
    }
    if (!may.note.empty()) file.ownerNote = "tallowmire: " + PrintableText(may.note);
    file.writer = ActingIdentity();
    file.folder = std::move(out.place.folder);
    file.targetName = out.place.name;
    file.target = out.place.path;
    file.partialName = file.targetName + ".partial";
    file.partialPath = file.target + ".partial";
    // What is there now is looked at before anything is written: only a
    // regular file is replaced, and never a file the run reads, under the
    // bulletin's name or its partial file's.
    const struct stat& old = out.old;
    file.replaces = out.exists;
    struct stat config {};
    const bool haveConfig = !configHostPath.empty() && stat(configHostPath.c_str(), &config) == 0;
    if (file.replaces && SameFile(old, headerInfo))
        throw RunFailure("cannot write " + file.name + ": it is the header file itself");
    if (file.replaces && haveConfig && SameFile(old, config))
        throw RunFailure("cannot write " + file.name + ": it is the configuration file itself");
    RefuseReadFile(file, file.partialName, headerInfo, "the header file, where the bulletin's partial file would go");
    if (haveConfig)
        RefuseReadFile(file, file.partialName, config, "the configuration file, where the bulletin's partial file would go");
    file.fd = CreateLockedPartial(file);
    if (file.replaces) KeepOwnership(file, file.fd.fd, old);
    try {
        CopyHeader(header.fd, file.fd.fd, file.name);
    } catch (...) {  // nothing typed yet: nothing to keep
        unlinkat(file.folder.fd, file.partialName.c_str(), 0);
        file.fd = Fd();
        throw;
    }
}

void WriteHead(BulletinFile& file, const BulletinOptions& o) {
    WriteLine(file, kCreditLine);
    if (o.hasTitle == 1) {
        WriteLine(file, o.lineColourToken + o.titleBoxTop);
        WriteLine(file, "       " + o.lineColourToken + o.borderSide + o.textColourToken + " " + TitleField(o.title) +
                            " " + o.lineColourToken + o.borderSide);
    }
    WriteLine(file, o.lineColourToken + o.borderTop);
}

void WriteBodyLine(BulletinFile& file, const BulletinOptions& options, const std::string& text) {
    WriteLine(file, BodyLine(options, text));
}

void WriteTail(BulletinFile& file, const BulletinOptions& o) {
    WriteLine(file, o.lineColourToken + o.borderBottom);
    const std::string pause = PauseLine(o.pauseSeconds);
    if (o.pausePlacement == "B" && !pause.empty()) WriteLine(file, pause);
    WriteLine(file, kPressEnterLine);
    if (o.pausePlacement == "A" && !pause.empty()) WriteLine(file, pause);
    WriteLine(file, o.extraMeccaLine);
}

// On the disk before it takes the old file's place, renamed while still
// locked, and the folder synced after: a power cut leaves the old bulletin
// or the new one.
void CloseBulletin(BulletinFile& file) {
    if (file.fd.fd < 0) return;
    const ActingAs as(file.writer);
    const Fd fd = std::move(file.fd);
    if (fdatasync(fd.fd) != 0) FileFailure("cannot write", file.name);
    if (renameat(file.folder.fd, file.partialName.c_str(), file.folder.fd, file.targetName.c_str()) != 0)
        FileFailure("cannot replace", file.name);
    SyncFolder(file.folder.fd);
}
