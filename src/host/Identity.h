// Whose rights a run acts with on the board's files. A run by root reads a
// source with the rights of the source's owner and writes an output with
// the rights of the owner of the folder it goes into (the filesystem
// identity: setfsuid, setfsgid and the groups), so that a board account can
// never make root read or write for it what it could not itself.
#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

struct Identity {
    uid_t uid = 0;
    gid_t gid = 0;
    std::vector<gid_t> groups;  // supplementary groups
};

// Whether the run's real user is root: only then does the identity change.
bool RunByRoot();

// The filesystem identity the run acts with now.
const Identity& ActingIdentity();

// The identity of uid: its account's group and groups, or (an owner without
// an account) uid with gid alone.
Identity IdentityOf(uid_t uid, gid_t gid);

// The run's own identity (root's, in a run by root).
Identity OwnIdentity();

// The account name of uid, or its number.
std::string UserName(uid_t uid);

// An owner as "bbs:bbs": account and group names, or their numbers.
std::string OwnerName(uid_t uid, gid_t gid);

// Acts with identity from here to the end of the scope (nothing changes in
// a run that is not root's). Said once per identity other than root's, for
// the first place it is used for (see TakeActingNotes).
struct ActingAs {
    explicit ActingAs(const Identity& identity, const std::string& place = "");
    ~ActingAs();
    ActingAs(const ActingAs&) = delete;
    ActingAs& operator=(const ActingAs&) = delete;
    Identity before;
};

// Switches the identity for the rest of the enclosing ActingAs scope (the
// walk does this when it meets a link of another user's).
void ActFromHereAs(const Identity& identity, const std::string& place);

// Whether the group is the identity's own or one of its others.
bool InGroups(const Identity& who, gid_t group);

// Whether the identity may read a file of that status through its mode bits.
bool MayRead(const Identity& who, uid_t owner, gid_t group, mode_t mode);

// The lines "acting as USER for PLACE", one per identity, in the order first
// met; taken once (the program prints them after the terminal is restored).
std::vector<std::string> TakeActingNotes();
