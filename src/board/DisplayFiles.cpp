#include "board/DisplayFiles.h"

#include "board/Player.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <span>
#include <vector>

#include "host/DosPath.h"
#include "host/Files.h"
#include "host/Identity.h"
#include "mecca/Compiler.h"
#include "mecca/SourceFiles.h"

namespace {

uint16_t Word16(std::string_view b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
struct Ending {
    const char* text;
    bool raw;
};

// The endings the board tries for an ANSI caller, in its order; the bare name last.
const Ending kEndings[] = {{".gbs", false}, {".bbs", false}, {".ans", true}, {".avt", true}, {".txt", true}, {"", false}};

// A compiled or raw file is read only as far as the player can read it.
// A source is compiled as far as a display can reach: the furthest a label
// can point, and the read limit past it.
constexpr size_t kPlayableOutput = kMeccaLabelOffsetLimit + kReadLimit;

// What a file is to the board: played as compiled, shown raw, or a MECCA
// source compiled first.
enum class FileKind { Compiled, Raw, Source };

FileKind KindOfEnding(const std::string& extension) {
    if (extension == ".mec") return FileKind::Source;
    return extension == ".ans" || extension == ".avt" || extension == ".txt" ? FileKind::Raw : FileKind::Compiled;
}

// Reads the file at host as kind into file; a source is compiled under
// sourceName, the name its messages give.
FileResult Read(const std::string& host, FileKind kind, const std::string& sourceName, LoadOptions how,
                DisplayFile& file) {
    struct stat info {};
    std::string& bytes = file.compiled.bytes;
    const FileResult read = ReadRegularFile(host, bytes, &info, kind == FileKind::Source ? kMeccaSourceTextLimit : kReadLimit);
    if (!read.Done()) return read;
    if (kind == FileKind::Compiled && size_t(info.st_size) > kMeccaCompiledLimit)
        return {FileResult::Outcome::Refused, EFBIG, kLargerThanAnyDisplay, ""};
    const bool whole = kind == FileKind::Source || bytes.size() <= kReadLimit;
    char absolute[PATH_MAX];
    file.hostPath = realpath(host.c_str(), absolute) ? absolute : host;
    file.raw = kind == FileKind::Raw;
    if (kind == FileKind::Source) {
        MeccaRun run;
        run.outputLimit = how.wholeSource ? size_t(-1) : kPlayableOutput;
        run.keepMarks = true;
        file.compiled = CompileMeccaText(run, sourceName, bytes);
    }
    if (file.raw && whole && !how.keepSauce) bytes.resize(WithoutSauce(bytes).size());
    return read;
}

}  // namespace

std::string_view WithoutSauce(std::string_view bytes, int* width, bool* ice) {
    if (width) *width = 0;
    if (ice) *ice = false;
    if (bytes.size() < 128 || bytes.substr(bytes.size() - 128, 5) != "SAUCE") return bytes;
    size_t cut = bytes.size() - 128;
    const std::string_view record = bytes.substr(cut);
    if (width && uint8_t(record[94]) == 1 && uint8_t(record[95]) <= 2) *width = Word16(record, 96);
    if (ice) *ice = record[105] & 1;
    const size_t comments = uint8_t(record[104]);
    if (comments && cut >= 5 + 64 * comments && bytes.substr(cut - 5 - 64 * comments, 5) == "COMNT")
        cut -= 5 + 64 * comments;
    if (cut > 0 && bytes[cut - 1] == 0x1A) --cut;
    return bytes.substr(0, cut);
}

DisplayFile DisplayBytes(const std::string& name, std::string bytes, bool raw) {
    DisplayFile file;
    file.name = file.hostPath = name;
    file.compiled.bytes = std::move(bytes);
    file.raw = raw;
    return file;
}

namespace {

// name with the board's substitutions: "+" becomes "%", "*" the task number.
std::string BoardName(std::string name) {
    for (size_t at = 0; (at = name.find_first_of("+*", at)) != std::string::npos; ++at) name[at] = name[at] == '+' ? '%' : '1';
    return name;
}

// A relative DOS name as a board on a case-sensitive system opens it: its
// backslashes as slashes, its letters as they are.
std::string Slashed(std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// The endings a TTY caller's board tries: no graphics files.
const Ending kTtyEndings[] = {{".bbs", false}, {".txt", true}, {"", false}};

bool TryEndings(const std::string& folder, const std::string& name, DisplayFile& file, bool tty) {
    for (const Ending& ending : tty ? std::span<const Ending>(kTtyEndings) : std::span<const Ending>(kEndings)) {
        const std::string host = folder.empty() ? ResolveDosPath(name + ending.text)
                                                : ResolveDosPathIn(folder, name + ending.text);
        if (IsRegularFile(host)) {
            file.caseFolded = !folder.empty() && !IsRegularFile(folder + "/" + Slashed(name) + ending.text);
            return Read(host, ending.raw ? FileKind::Raw : FileKind::Compiled, host, {false, tty}, file).Done();
        }
        if (std::string(ending.text) == ".bbs") {
            const std::string source = folder.empty() ? ResolveDosPath(name + ".mec") : ResolveDosPathIn(folder, name + ".mec");
            if (IsRegularFile(source)) return Read(source, FileKind::Source, source, {}, file).Done();
        }
    }
    return false;
}

// Whether a relative name climbs above its folder with "..".
bool ClimbsOut(const std::string& name) {
    int depth = 0;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find_first_of("/\\", start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return true;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return false;
}

}  // namespace

FileResult LoadDisplayFile(const std::string& path, DisplayFile& file, LoadOptions how) {
    file.name = path;
    const std::string host = ResolveDosPath(path);
    file.reader = ReaderOf(host);
    const ActingAs reader(*file.reader, FolderOf(host));  // a source's includes with its owner's rights
    return Read(host, KindOfEnding(LowerExtension(path)), path, how, file);
}

namespace {

// Whether a host path (its links followed where it exists) is inside root.
bool Inside(const std::string& root, const std::string& path) {
    char absolute[PATH_MAX];
    return PathBelow(root, realpath(path.c_str(), absolute) ? absolute : path);
}

}  // namespace

NameFound FindDisplayFile(const std::string& given, const std::string& root, const std::string& from, DisplayFile& file,
                          bool tty) {
    const std::string name = BoardName(given);
    file.name = given;
    const bool dos = IsRootedName(name);
    if (!root.empty()) {
        // With the board's folder given, every name stays inside it: rooted
        // names, drives and links included.
        if (!dos && ClimbsOut(name)) return NameFound::OutsideRoot;
        if (dos && !Inside(root, ResolveDosPath(name))) return NameFound::OutsideRoot;
        if (!TryEndings(dos ? "" : root, name, file, tty)) return NameFound::Missing;
        return Inside(root, file.hostPath) ? NameFound::Found : NameFound::OutsideRoot;
    }
    if (dos) return TryEndings("", name, file, tty) ? NameFound::Found : NameFound::Missing;
    for (std::string folder = from;; folder = FolderOf(folder)) {
        if (TryEndings(folder, name, file, tty)) return NameFound::Found;
        if (folder == "/" || folder == ".") return NameFound::Missing;
    }
}
