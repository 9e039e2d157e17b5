/*
 * Turns a DOS path into a host path in two passes. The first takes off the drive or root and
 * settles "." and ".." on the text alone; the second walks down from the base folder and looks
 * each part up in the directory reached so far, so the parts have to be joined from left to right.
 * A missing part is no error: it goes into the result as typed, which lets a path to a new file be
 * resolved.
 */
#include "host/DosPath.h"

#include <cctype>

#include <cstdlib>
#include <dirent.h>
#include <vector>

#include "base/Text.h"

namespace {

// The entry of directory whose name equals name without regard to letter case;
// an exact match wins, else the first in byte order, so that the same file is
// always chosen; a missing entry keeps the name as typed.
std::string MatchEntry(const std::string& directory, const std::string& name) {
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return name;
    std::string found;
    const std::string wanted = UpperCase(name);
    bool exact = false;
    while (dirent* entry = readdir(dir)) {
        const std::string candidate = entry->d_name;
        // An exact match stays out of found, as the return gives back name itself. Asked for
        // Readme.txt where readme.txt and README.TXT exist, it picks README.TXT: capitals come
        // first in byte order.
        if (candidate == name) exact = true;
        else if (!exact && UpperCase(candidate) == wanted && (found.empty() || candidate < found)) found = candidate;
    }
    closedir(dir);
    return exact || found.empty() ? name : found;
}

std::string Join(const std::string& base, const std::string& name) {
    if (base.empty()) return name;
    if (base.back() == '/') return base + name;
    return base + "/" + name;
}

}  // namespace

std::string DriveDirectory(char letter) {
    // One bit separates the cases of an ASCII letter: 'c' (0x63) without 0x20 is 'C' (0x43).
    const char upper = char(letter & ~0x20), lower = char(letter | 0x20);
    const std::string variable = std::string("TALLOWMIRE_DRIVE_") + upper;
    if (const char* dir = std::getenv(variable.c_str()); dir && *dir) return dir;
    std::string data;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) data = xdg;
    else data = std::string(std::getenv("HOME") ? std::getenv("HOME") : "") + "/.local/share";
    return data + "/tallowmire/drive_" + lower;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    // A slash in front is kept, so "/etc" gives "/" and not an empty name.
    return slash == std::string::npos ? "." : slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LowerExtension(const std::string& path) {
    const std::string base = BaseName(path);
    const size_t dot = base.rfind('.');
    // Only the last part counts: "v1.2/readme" has no extension.
    return dot == std::string::npos ? "" : LowerCase(base.substr(dot));
}

std::string ResolveDosPath(const std::string& dosPath) { return ResolveDosPathIn("", dosPath); }

std::string ResolveDosPathIn(const std::string& folder, const std::string& dosPath) {
    if (!dosPath.empty() && dosPath[0] == '/') return dosPath;

    std::string base = folder;  // host directory the components hang from; empty = current directory
    std::string rest = dosPath;
    bool rooted = false;
    const bool hasDrive = rest.size() >= 2 && rest[1] == ':' &&
                          ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'));
    if (hasDrive) {
        base = DriveDirectory(rest[0]);
        rest = rest.substr(2);
        rooted = true;
    } else if (!rest.empty() && (rest[0] == '\\')) {
        base = DriveDirectory('C');
        rooted = true;
    }

    // Apply "." and ".."; a drive-rooted path never climbs above its drive.
    std::vector<std::string> parts;
    for (const std::string& part : SplitFields(rest, "\\/")) {
        if (part == ".") continue;
        if (part == "..") {
            // On a drive, "a\..\..\b" ends as "b"; relative, it ends as "..\b", since a ".." with
            // nothing left to take away is kept.
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!rooted) parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }

    std::string path = base;
    for (const std::string& part : parts) path = Join(path, part == ".." ? part : MatchEntry(path, part));
    // Empty only when an empty folder has no parts added, as with "." or "a\..".
    if (path.empty()) path = rooted ? base : ".";
    return path;
}

bool IsRootedName(std::string_view name) {
    // isalpha takes no negative character value, so a byte from 0x80 up is made unsigned first.
    return !name.empty() && (name[0] == '/' || name[0] == '\\' ||
                             (name.size() > 1 && name[1] == ':' && std::isalpha(uint8_t(name[0]))));
}
