/*
 * Switches the filesystem user, group and supplementary groups of a run by root, and puts them
 * back when a scope ends. ActingAs and ActFromHereAs both switch through Assume, which records the
 * result in Acting(); later calls compare against that record to skip a needless change. Notes on
 * whose rights were used gather here until TakeActingNotes hands them over.
 */
#include "host/Identity.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Failure.h"
#include "base/Cp437.h"

namespace {

// Filled on first use from the process's own identity; the switching functions read it before they
// call Assume, so it starts out unswitched.
Identity& Acting() {
    static Identity acting = OwnIdentity();
    return acting;
}

std::vector<std::string> notes;
std::vector<uid_t> announced;

// Makes identity the filesystem identity of this thread. Root's own comes
// back first (its file capabilities return with fsuid 0), another user's
// last (they are dropped with it).
void Assume(const Identity& id) {
    const bool toRoot = id.uid == 0;
    if (toRoot) setfsuid(0);
    if (setgroups(id.groups.size(), id.groups.data()) != 0)
        throw RunFailure(std::string("cannot take the groups of ") + UserName(id.uid) + ": " + std::strerror(errno));
    setfsgid(id.gid);
    if (!toRoot) setfsuid(id.uid);
    // Both calls answer with the identity before; asked with -1 they change nothing.
    if (uid_t(setfsuid(uid_t(-1))) != id.uid || gid_t(setfsgid(gid_t(-1))) != id.gid)
        throw RunFailure("cannot act as " + UserName(id.uid) + " for the board's files");
    // Recorded only after both ids read back as asked, because setfsuid and setfsgid report no
    // failure themselves.
    Acting() = id;
}

void Announce(const Identity& id, const std::string& place) {
    // An empty place does not mark the uid as announced, so a later call that has a place can
    // still add the note.
    if (id.uid == 0 || place.empty() || std::find(announced.begin(), announced.end(), id.uid) != announced.end()) return;
    announced.push_back(id.uid);
    notes.push_back("acting as " + UserName(id.uid) + " for " + PrintableText(place));
}

}  // namespace

bool RunByRoot() { return getuid() == 0; }

const Identity& ActingIdentity() { return Acting(); }

Identity IdentityOf(uid_t uid, gid_t gid) {
    Identity id{uid, gid, {}};
    // With an account, its primary group replaces the gid passed in.
    if (const passwd* user = getpwuid(uid)) {
        id.gid = user->pw_gid;
        int count = 64;
        std::vector<gid_t> groups(static_cast<size_t>(count));
        // When the buffer is too small the call returns -1 and puts the needed number in count:
        // for 70 groups, 64 slots fail, count becomes 70 and the second call fills them.
        if (getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count) < 0) {
            groups.resize(size_t(count));
            getgrouplist(user->pw_name, user->pw_gid, groups.data(), &count);
        }
        groups.resize(size_t(std::max(count, 0)));
        id.groups = groups;
    }
    return id;
}

Identity OwnIdentity() {
    Identity id{geteuid(), getegid(), {}};
    const int count = getgroups(0, nullptr);
    id.groups.resize(size_t(std::max(count, 0)));
    if (count > 0) id.groups.resize(size_t(std::max(getgroups(count, id.groups.data()), 0)));
    return id;
}

std::string UserName(uid_t uid) {
    const passwd* user = getpwuid(uid);
    return user ? user->pw_name : std::to_string(uid);
}

std::string OwnerName(uid_t uid, gid_t gid) {
    const group* grp = getgrgid(gid);
    return UserName(uid) + ":" + (grp ? grp->gr_name : std::to_string(gid));
}

ActingAs::ActingAs(const Identity& identity, const std::string& place) : before(Acting()) {
    ActFromHereAs(identity, place);
}

ActingAs::~ActingAs() {
    // Compared with the identity now in force, since ActFromHereAs may have switched again inside
    // the scope.
    if (RunByRoot() && (before.uid != Acting().uid || before.gid != Acting().gid || before.groups != Acting().groups)) {
        try {
            Assume(before);
        } catch (const RunFailure&) {  // root's own identity always comes back; nothing else to do here
        }
    }
}

void ActFromHereAs(const Identity& identity, const std::string& place) {
    if (!RunByRoot()) return;
    const Identity& now = Acting();
    if (identity.uid != now.uid || identity.gid != now.gid || identity.groups != now.groups) Assume(identity);
    Announce(identity, place);
}

bool InGroups(const Identity& who, gid_t group) {
    return group == who.gid || std::find(who.groups.begin(), who.groups.end(), group) != who.groups.end();
}

bool MayRead(const Identity& who, uid_t owner, gid_t group, mode_t mode) {
    if (who.uid == 0) return true;
    // The first class that matches decides, as in the kernel: an owner is refused by mode 0044
    // although others may read.
    if (who.uid == owner) return mode & S_IRUSR;
    if (InGroups(who, group)) return mode & S_IRGRP;
    return mode & S_IROTH;
}

std::vector<std::string> TakeActingNotes() {
    std::vector<std::string> taken;
    // The announced uids stay behind, so a later switch to one of them adds no second note.
    taken.swap(notes);
    return taken;
}
