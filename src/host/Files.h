// Opening the files a run reads, with failures that say which file and why.
#pragma once
#include <string>

// Writes all of data, again after an interrupted or short write; false when
// the descriptor takes no more (a full disk, a terminal gone).
bool WriteAll(int fd, const char* data, size_t size);

// "the configuration c:\max\trevolt\trevolt.cfg (/srv/max/max/trevolt/trevolt.cfg)"
std::string NameOfFile(const std::string& role, const std::string& dosPath, const std::string& hostPath);

// Opens a regular file (after following symbolic links) for reading. A FIFO,
// a device or a directory is refused at once, without waiting on it or
// reading it: a RunFailure that names the file, like a file that cannot be
// opened at all.
// hintWhenMissing goes with the failure when the file does not exist.
int OpenRegularFile(const std::string& role, const std::string& dosPath, const std::string& hostPath,
                    const std::string& hintWhenMissing = "");
