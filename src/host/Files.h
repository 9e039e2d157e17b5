// Opening the files a run reads and replacing those it writes: each name
// looked up once (host/Walk), with the rights of the files' owners in a run
// by root (host/Identity), and failures that say which file and why.
#pragma once
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>

#include "host/Identity.h"
#include "host/Walk.h"

// Writes all of data, again after an interrupted or short write; false when
// the descriptor takes no more (a full disk, a terminal gone).
bool WriteAll(int fd, const char* data, size_t size);

// A regular file opened for reading, without waiting on a FIFO. In a run by
// root it is opened with its owner's rights (or those of the owner of a link
// on the way). fd is -1 when it could not be: error says why (EISDIR or
// EINVAL with notRegular for anything but a regular file), refusedLink names
// a link planted in a shared folder.
struct OpenedFile {
    Fd fd;
    struct stat info {};
    int error = 0;
    bool notRegular = false;
    std::string refusedLink;
};
OpenedFile OpenForReading(const std::string& hostPath);

// What a read or a write of a file came to, for the caller to choose
// between: done; missing (a read); there and not to be replaced (a write);
// refused (a link planted in a shared folder, anything but a regular file,
// a replace that would take the file from its owner); or failed for the
// system's reason. error is errno's value behind it, why says it in words
// ("not a regular file", the refused link, the system's words); note, of a
// write done, says what changed hands, if anything.
struct FileResult {
    enum class Outcome { Done, Missing, Exists, Refused, Failed } outcome = Outcome::Done;
    int error = 0;
    std::string why, note;
    bool Done() const { return outcome == Outcome::Done; }
};
// What a call that failed with errno's value error came to: Missing for
// ENOENT, else Failed, with the system's words.
FileResult SystemFailure(int error);

// Reads up to wanted bytes from fd into contents, again after an interrupted
// or short read, fewer when the file ends first (cut short meanwhile); with
// stop, no further than the chunk that holds that byte. False (errno set)
// on a read error. Every whole-file read goes through it.
bool ReadUpTo(int fd, size_t wanted, std::string& contents, int stop = -1);

// Reads a whole regular file, as far as its size says when it was opened
// (a file of the kernel's that tells no size reads as empty, and never
// blocks); Missing, Refused (a directory, a FIFO, a device, a link refused)
// or Failed otherwise. info, when given, gets its status. At most limit
// bytes are read (a longer file gets limit + 1, so that the caller can tell).
FileResult ReadRegularFile(const std::string& hostPath, std::string& contents, struct stat* info = nullptr,
                           size_t limit = size_t(-1));

// "the configuration c:\max\trevolt\trevolt.cfg (/srv/max/max/trevolt/trevolt.cfg)"
std::string NameOfFile(const std::string& role, const std::string& dosPath, const std::string& hostPath);

// Opens a regular file for reading as OpenForReading does. A FIFO, a device
// or a directory is refused at once, without waiting on it or reading it: a
// RunFailure that names the file, like a file that cannot be opened at all.
// hintWhenMissing goes with the failure when the file does not exist.
Fd OpenRegularFile(const std::string& role, const std::string& dosPath, const std::string& hostPath,
                   const std::string& hintWhenMissing = "");

// In a run by root, the rights a read of path is made with: those of the
// owner of a link met on the way, else of the file's owner; elsewhere the
// run's own.
Identity ReaderOf(const std::string& path);

// Whether two statuses, or two paths (their links followed), are one file.
bool SameFile(const struct stat& a, const struct stat& b);
bool SameFile(const std::string& a, const std::string& b);

// Whether path names a folder (its links followed).
bool IsFolder(const std::string& path);
// Whether path names a regular file (its links followed).
bool IsRegularFile(const std::string& path);

// Whether a file was changed after b was (to the nanosecond).
bool ChangedAfter(const struct stat& a, const struct stat& b);

// The folder an output goes into, walked to (links followed and kept), with
// the rights the output is written with: in a run by root those of the
// owner of a link met on the way, else of the folder's owner (for the
// enclosing ActingAs scope). old is what is there now.
struct OutputPlace {
    Place place;
    bool exists = false;
    struct stat old {};
};
OutputPlace PlaceOutput(const std::string& path);

// Whether an output may be written there: Refused for a link refused,
// anything but a regular file, or a replace that would take the file from
// its owner (in a run that is not root's, a file whose owner and group
// cannot be kept and whose owner could not read the new one through the
// kept mode); the walk's own failure as the system gave it. Done when it
// may, its note saying what changes hands, if anything.
FileResult OutputRefusal(const OutputPlace& out);

// A new file in the folder, named prefix and six more characters, made with
// mode 0666 as the umask (and a default ACL) leaves it; -1 when it cannot be.
Fd CreateUnique(int folder, const std::string& prefix, std::string& name, int flags = O_WRONLY);

// Gives the file open at fd the owner, group and mode old has (as root in a
// run by root; elsewhere as far as the run may, the group at least). False
// when owner and group could not both be kept.
bool KeepOwner(int fd, const struct stat& old);

// Syncs a folder, so that a rename in it lasts.
void SyncFolder(int folder);

// Writes bytes as the file at path (its links followed): whole under a
// temporary name beside the target, synced, renamed over it and the folder
// synced, so that a reader or a power cut sees the old file or the new one.
// An old file keeps its mode, owner and group; a new one gets 0666 less the
// umask. Anything there but a regular file is refused before a byte is
// written, and with mayReplace false an existing file is left (Exists).
FileResult ReplaceFile(const std::string& path, const std::string& bytes, bool mayReplace = true);

// Makes the folders of path that are missing (mode 0777 as the umask leaves
// it), each with the rights of the owner of the folder it goes into. Done
// when they are there, else why not.
FileResult MakeFolders(const std::string& path);

// For a program without a terminal of its own: an ending signal during
// ReplaceFile removes its temporary file, then the program dies of it.
void RemoveTemporaryOnSignal();

// A file whose contents anyone may change: the file itself world-writable,
// or a folder on its way (as given or as its links lead) world-writable
// without the sticky bit. The first such name, or "".
std::string AnyoneMayChange(const std::string& path);

// The names in a folder (open, or by path) but "." and "..", in byte order;
// none where it cannot be read.
std::vector<std::string> FolderEntries(int folder);
std::vector<std::string> FolderEntries(const std::string& path);

// Whether the real path names something below the folder (a real path too,
// without a slash at the end), by their text.
bool PathBelow(const std::string& folder, const std::string& real);

// The text of a refused link, for messages.
std::string RefusedLinkText(const std::string& link);
