// Names looked up once: a path is walked one name at a time from an open
// folder, each symbolic link read and judged on that same folder, and the
// file opened, created or renamed by its name in that folder, so that no
// swap between a check and its use can redirect it.
#pragma once
#include <string>
#include <sys/stat.h>

// An open descriptor that closes itself.
struct Fd {
    Fd() = default;
    explicit Fd(int fd) : fd(fd) {}
    Fd(Fd&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd();
    int Release();
    int fd = -1;
};

// Where a walk ended: the folder that holds the last name, that name, and the
// path as followed (for messages). error is 0, or errno's value; refusedLink
// names a link planted in a shared folder by another user, which is never
// followed (the kernel's rule for such folders, whatever its own setting).
struct Place {
    Fd folder;
    std::string name;
    std::string path;
    int error = 0;
    std::string refusedLink;
};

// Walks path (relative to the current folder, or absolute) to the folder
// holding its last name; links on the way are followed, the last one too
// when followLast. In a run by root, a link owned by another user makes the
// rest of the walk, and what is done with the place, that user's (for the
// enclosing ActingAs scope).
Place WalkTo(const std::string& path, bool followLast = true);

// The status of the place's last name itself (a link not followed); false
// when there is none.
bool StatusAt(const Place& place, struct stat& info);
