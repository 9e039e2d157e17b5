#include "bulletin/BulletinFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "app/DosPath.h"
#include "console/Failure.h"
#include "console/Text.h"

namespace {

[[noreturn]] void FileFailure(const std::string& what, const std::string& path) {
    throw RunFailure(what + " " + path + ": " + std::strerror(errno));
}

void WriteAll(int fd, const char* data, size_t size, const std::string& name) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            FileFailure("cannot write", name);
        }
        data += n;
        size -= size_t(n);
    }
}

void WriteLine(BulletinFile& file, const std::string& line) {
    const std::string bytes = line + "\r\n";
    WriteAll(file.fd, bytes.data(), bytes.size(), file.hostPath);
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

void CopyHeader(int fromFd, int toFd, const std::string& toName) {
    char in[65536];
    std::string out;
    out.reserve(sizeof in * 2);
    bool afterLf = false, afterLineEndCr = false, lineOpen = false;
    for (bool ended = false; !ended;) {
        const ssize_t n = read(fromFd, in, sizeof in);
        if (n < 0) {
            if (errno == EINTR) continue;
            FileFailure("cannot read header", "");
        }
        if (n == 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            const char ch = in[i];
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

void Open(BulletinFile& file, const std::string& outputPath, const std::string& headerFilePath) {
    file.hostPath = ResolveDosPath(outputPath);
    file.fd = open(file.hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file.fd < 0) FileFailure("cannot create", file.hostPath);
    const std::string headerPath = ResolveDosPath(headerFilePath);
    const int header = headerFilePath.empty() ? -1 : open(headerPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (header < 0) FileFailure("cannot open header", headerPath);
    try {
        CopyHeader(header, file.fd, file.hostPath);
    } catch (...) {
        close(header);
        throw;
    }
    close(header);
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
    if (fd >= 0 && close(fd) != 0) FileFailure("cannot close", file.hostPath);
}
