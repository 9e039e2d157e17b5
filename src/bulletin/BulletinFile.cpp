#include "bulletin/BulletinFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/DosPath.h"
#include "host/Files.h"
#include "console/Failure.h"
#include "console/Text.h"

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
    WriteAll(file.fd, bytes.data(), bytes.size(), file.name);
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

void CopyHeader(int fromFd, int toFd, const std::string& toName) {
    // Only four bytes need a decision; runs of all others are copied whole.
    static const auto special = [] {
        std::array<bool, 256> table{};
        for (unsigned char ch : {'\0', '\n', '\r', '\x1A'}) table[ch] = true;
        return table;
    }();
    std::vector<char> in(size_t(1) << 18);
    std::string out;
    out.reserve(in.size() * 2);
    bool afterLf = false, afterLineEndCr = false, lineOpen = false;
    for (bool ended = false; !ended;) {
        const ssize_t n = read(fromFd, in.data(), in.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            FileFailure("cannot read the header for", toName);
        }
        if (n == 0) break;
        const char* p = in.data();
        const char* const end = p + n;
        bool endsLine = false;
        if (!afterLineEndCr && CopiesUnchanged(p, size_t(n), afterLf, endsLine)) {
            // The usual header: CR LF lines. Written as read.
            WriteAll(toFd, p, size_t(n), toName);
            lineOpen = !endsLine;
            afterLf = end[-1] == '\n' && !endsLine;
            continue;
        }
        while (p < end) {
            const char* run = p;
            while (run < end && !special[(unsigned char)*run]) ++run;
            if (run > p) {
                out.append(p, size_t(run - p));
                lineOpen = true;
                afterLf = afterLineEndCr = false;
                p = run;
                continue;
            }
            const char ch = *p++;
            if (ch == '\x1A') {
                ended = true;
                break;
            }
            if (ch == '\0') continue;
            if (afterLineEndCr) {
                afterLineEndCr = false;
                if (ch == '\n') continue;  // the LF of a CR LF pair
            }
            if (ch == '\r' && !afterLf) {
                out += "\r\n";
                afterLineEndCr = true;
                lineOpen = afterLf = false;
                continue;
            }
            out += ch;
            lineOpen = true;
            afterLf = ch == '\n';
        }
        WriteAll(toFd, out.data(), out.size(), toName);
        out.clear();
    }
    if (lineOpen) WriteAll(toFd, "\r\n", 2, toName);
}

namespace {

// Closes a descriptor when it goes out of scope, on every way out.
struct ClosedAtEnd {
    int fd;
    ~ClosedAtEnd() { close(fd); }
};

}  // namespace

// The file a path names: symbolic links followed (also one that dangles),
// each relative link from the folder it is in.
std::string FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string link(size_t(info.st_size > 0 ? info.st_size : 4096) + 1, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n < 0) return path;
        link.resize(size_t(n));
        const size_t slash = path.rfind('/');
        path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
    }
    return path;
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

void Open(BulletinFile& file, const std::string& outputPath, const std::string& headerFilePath,
          const std::string& configHostPath) {
    // The header first: a header that cannot be read leaves an existing
    // bulletin as it was.
    const std::string headerPath = ResolveDosPath(headerFilePath);
    const ClosedAtEnd header{OpenRegularFile("the header", headerFilePath, headerPath)};
    struct stat headerInfo {};
    fstat(header.fd, &headerInfo);
    file.hostPath = ResolveDosPath(outputPath);
    file.name = NameOfFile("the bulletin", outputPath, file.hostPath);
    file.target = FollowLinks(file.hostPath);
    file.partialPath = file.target + ".partial";
    // What is there now is looked at before anything is written: only a
    // regular file is replaced, and never the header or the configuration.
    struct stat old {}, config {};
    file.replaces = stat(file.target.c_str(), &old) == 0;
    if (file.replaces && !S_ISREG(old.st_mode)) throw RunFailure("cannot write " + file.name + ": it is not a regular file");
    if (file.replaces && SameFile(old, headerInfo))
        throw RunFailure("cannot write " + file.name + ": it is the header file itself");
    if (file.replaces && !configHostPath.empty() && stat(configHostPath.c_str(), &config) == 0 && SameFile(old, config))
        throw RunFailure("cannot write " + file.name + ": it is the configuration file itself");
    // A partial file of an earlier run is replaced; a new one is made, never
    // a link followed, so that nothing else is written through its name.
    if (unlink(file.partialPath.c_str()) != 0 && errno != ENOENT) FileFailure("cannot create", file.partialPath);
    // Read and write: after a failed write the file is read back to find its last whole line.
    file.fd = open(file.partialPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (file.fd < 0) FileFailure("cannot create", file.name);
    if (file.replaces) fchmod(file.fd, old.st_mode & 07777);
    try {
        CopyHeader(header.fd, file.fd, file.name);
    } catch (...) {  // nothing typed yet: nothing to keep
        close(file.fd);
        file.fd = -1;
        unlink(file.partialPath.c_str());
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

void Close(BulletinFile& file) {
    const int fd = file.fd;
    file.fd = -1;
    if (fd < 0) return;
    if (close(fd) != 0) FileFailure("cannot close", file.name);
    if (rename(file.partialPath.c_str(), file.target.c_str()) != 0) FileFailure("cannot replace", file.name);
}
