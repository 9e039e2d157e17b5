// Opening the files a run reads, with failures that say which file and why.
#pragma once
#include <string>
#include <sys/stat.h>

// Writes all of data, again after an interrupted or short write; false when
// the descriptor takes no more (a full disk, a terminal gone).
bool WriteAll(int fd, const char* data, size_t size);

// Opens a regular file (after following symbolic links) for reading, without
// waiting on a FIFO; info gets its status. -1 when it cannot be opened (errno
// says why) or is no regular file (notRegular set; errno EISDIR or EINVAL).
int OpenRegularFd(const std::string& hostPath, struct stat& info, bool& notRegular);

// Reads a whole regular file; false (errno set) for a missing one, a
// directory, a FIFO or a device, without waiting on it. info, when given,
// gets its status.
// At most limit bytes are read (a file longer than that gets limit + 1, so
// that the caller can tell).
bool ReadRegularFile(const std::string& hostPath, std::string& contents, struct stat* info = nullptr,
                     size_t limit = size_t(-1));

// "the configuration c:\max\trevolt\trevolt.cfg (/srv/max/max/trevolt/trevolt.cfg)"
std::string NameOfFile(const std::string& role, const std::string& dosPath, const std::string& hostPath);

// Opens a regular file (after following symbolic links) for reading. A FIFO,
// a device or a directory is refused at once, without waiting on it or
// reading it: a RunFailure that names the file, like a file that cannot be
// opened at all.
// hintWhenMissing goes with the failure when the file does not exist.
int OpenRegularFile(const std::string& role, const std::string& dosPath, const std::string& hostPath,
                    const std::string& hintWhenMissing = "");

// Whether two statuses, or two paths (their links followed), are one file.
bool SameFile(const struct stat& a, const struct stat& b);
bool SameFile(const std::string& a, const std::string& b);

// Whether path names a folder (its links followed).
bool IsFolder(const std::string& path);

// Whether a file was changed after b was (to the nanosecond).
bool ChangedAfter(const struct stat& a, const struct stat& b);

// Where a write to path lands: the file its symbolic links name in the end
// (the links are kept), else path itself.
std::string WriteTarget(const std::string& path);

// Syncs the folder a name stands in, so that a rename in it lasts.
void SyncFolderOf(const std::string& path);

// Gives the file open at fd the owner and group old has, as far as this run
// may (the group at least, where the owner cannot be given). False when
// they could not both be kept. Set the mode after: a change of owner clears
// set-id bits.
bool KeepOwner(int fd, const struct stat& old);

// Writes bytes as the file at path (its links followed): whole under a
// temporary name beside the target, synced, renamed over it and the folder
// synced, so that a reader or a power cut sees the old file or the new one.
// An old file keeps its mode, owner and group as far as the run may set
// them. Anything there but a regular file is refused before a byte is
// written, and with mayReplace false so is an existing file. "" when done,
// else why not ("exists", "not a regular file", or the system's reason).
std::string ReplaceFile(const std::string& path, const std::string& bytes, bool mayReplace = true);

// The first symbolic link on the way to path (any part of it, and of what
// the links name) that sits in a world-writable sticky folder and belongs
// neither to this run's user nor to the folder's owner: the kernel's rule
// for shared folders, kept whatever the system's own setting. "" for none.
std::string SharedFolderLink(const std::string& path);

// For a program without a terminal of its own: an ending signal during
// ReplaceFile removes its temporary file, then the program dies of it.
void RemoveTemporaryOnSignal();
