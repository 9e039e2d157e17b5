#include "mecca/SourceFiles.h"

#include <cerrno>
#include <cstring>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

#include "host/DosPath.h"
#include "host/Files.h"
#include "host/Identity.h"

namespace {

// Whether a file is as it was when it was read: a source cut short or
// changed meanwhile would compile to something no one wrote.
bool Unchanged(const std::string& host, const struct stat& before, size_t read) {
    struct stat after {};
    return stat(host.c_str(), &after) == 0 && after.st_size == before.st_size && off_t(read) == before.st_size &&
           after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

LoadedSource ReadSource(const std::string& host, struct stat& info, size_t limit) {
    LoadedSource file;
    file.host = host;
    const FileResult read = ReadRegularFile(host, file.text, &info, limit);
    file.found = read.Done();
    file.error = read.error;
    file.why = read.why;
    file.device = info.st_dev;
    file.inode = info.st_ino;
    return file;
}

std::string includeRoot;  // where [include] and [copy] may read; "" for anywhere

// Whether a host path (its links followed) is inside the folder.
bool InsideRoot(const std::string& host) {
    char real[PATH_MAX];
    if (!realpath(host.c_str(), real)) return true;  // a missing file is reported as missing
    return PathBelow(includeRoot, real);
}

}  // namespace

void KeepIncludesInside(const std::string& folder) { includeRoot = folder; }

std::string SourceHostPath(SourceRole role, const std::string& includerHost, std::string_view name) {
    const std::string word(name);
    return role == SourceRole::Copy || IsRootedName(name) ? ResolveDosPath(word)
                                                          : ResolveDosPathIn(FolderOf(includerHost), word);
}

LoadedSource LoadSourceFile(SourceRole role, const std::string& includerHost, std::string_view name, size_t limit) {
    const std::string host = SourceHostPath(role, includerHost, name);
    if (!includeRoot.empty() && !InsideRoot(host)) {
        LoadedSource outside;
        outside.host = host;
        outside.error = EACCES;  // outside the board's folder: never read
        outside.why = "outside the board's folder (--root)";
        return outside;
    }
    struct stat info {};
    return ReadSource(host, info, limit);
}

CompiledDisplay CompileMeccaFile(MeccaRun& run, const std::string& name) {
    // A source, its includes and copies are read with its owner's rights.
    const std::string host = ResolveDosPath(name);
    const ActingAs reader(ReaderOf(host), FolderOf(host));
    struct stat info {};
    MeccaSource source{name, ReadSource(host, info, kMeccaSourceTextLimit)};
    CompiledDisplay display;
    if (!source.file.found) {
        display.messages.push_back({name, 0, true,
                                    source.file.error == ENOENT ? "File not found: `" + name + "'"
                                                                : "cannot read " + name + ": " + source.file.why,
                                    {}, {}});
        return display;
    }
    const bool whole = source.file.text.size() <= kMeccaSourceTextLimit;  // else the compile says it is too long
    if (whole && !Unchanged(source.file.host, info, source.file.text.size())) {
        display.messages.push_back({name, 0, true, "the file changed while it was read: compile it again", {}, {}});
        return display;
    }
    return CompileMecca(run, source, LoadSourceFile);
}

CompiledDisplay CompileMeccaText(MeccaRun& run, const std::string& name, const std::string& text) {
    return CompileMecca(run, {name, {true, text, ResolveDosPath(name), 0, 0, 0, ""}}, LoadSourceFile);
}
