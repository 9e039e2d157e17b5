// DOS-style paths (drive letter, backslashes, letter case not significant)
// resolved to host paths.
#pragma once
#include <string>
#include <string_view>

// The host directory that stands for a drive letter: $TALLOWMIRE_DRIVE_X, or
// ${XDG_DATA_HOME:-$HOME/.local/share}/tallowmire/drive_x.
std::string DriveDirectory(char letter);

// Resolves a DOS path. "X:\..." lives under the drive's directory, "\..." on
// drive C:, a path starting with "/" is a host path as it stands, anything else
// is relative to the current directory. Existing components are matched
// without regard to letter case; missing ones keep the case as typed.
std::string ResolveDosPath(const std::string& dosPath);

// Whether a name stands on its own, not in a folder it is found in: a host
// path ("/..."), a rooted DOS path ("\\...") or one with a drive ("C:...").
bool IsRootedName(std::string_view name);

// The parts of a path ("/" or "\\" separating): the folder ("." for none),
// the last part, and the extension of the last part, lower-cased with its
// dot ("" for none).
std::string FolderOf(const std::string& path);
std::string BaseName(const std::string& path);
std::string LowerExtension(const std::string& path);

// Resolves a DOS path as ResolveDosPath does, except that a relative one is
// taken inside the host directory folder (its own case as it stands).
std::string ResolveDosPathIn(const std::string& folder, const std::string& dosPath);
