#include "bulletin/HandOff.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "base/Cp437.h"
#include "base/Failure.h"
#include "base/Text.h"
#include "console/FrontEnd.h"
#include "host/DosPath.h"
#include "host/Identity.h"
#include "host/Process.h"
#include "session/Session.h"

extern char** environ;

namespace {

constexpr size_t kCommandLineLimit = 124;
// The wait status noted for a compiler that said it failed but exited 0.
constexpr int kCompilerSaidErrors = 1 << 8;

// The current environment with TALLOWMIRE_OUTPUT set to hostPath; for a
// command run as another user, that user's HOME, USER and LOGNAME (as
// runuser sets them).
std::vector<std::string> ChildEnvironment(const std::string& hostPath, const Identity* user) {
    std::vector<std::string> env;
    const auto replaced = [&](const char* e) {
        for (const char* name : {"TALLOWMIRE_OUTPUT=", "HOME=", "USER=", "LOGNAME="})
            if (std::strncmp(e, name, std::strlen(name)) == 0 && (user || name[0] == 'T')) return true;
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!replaced(*e)) env.emplace_back(*e);
    env.push_back("TALLOWMIRE_OUTPUT=" + hostPath);
    if (user) {
        const passwd* account = getpwuid(user->uid);
        const std::string name = UserName(user->uid);
        env.push_back("HOME=" + std::string(account && account->pw_dir ? account->pw_dir : "/"));
        env.push_back("USER=" + name);
        env.push_back("LOGNAME=" + name);
    }
    return env;
}

// The child's side of a command run as another user: its own process group
// (or session, on the terminal), default signals, that user's groups and ids
// for good, then the shell. Only async-signal-safe calls after the fork.
[[noreturn]] void BecomeAndRun(const Identity& user, const char* terminal, char* const argv[], char* const envp[]) {
    struct sigaction normal {};
    normal.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &normal, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (terminal) {
        setsid();
        const int fd = open(terminal, O_RDWR);
        if (fd < 0) _exit(127);
        for (int target = 0; target <= 2; ++target) dup2(fd, target);
        if (fd > 2) close(fd);
    } else {
        setpgid(0, 0);
    }
    if (setgroups(user.groups.size(), user.groups.data()) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0 ||
        getuid() != user.uid)
        _exit(126);
    execve("/bin/sh", argv, envp);
    _exit(127);
}

// Text quoted for /bin/sh: in single quotes, each ' written as '\''.
std::string ShellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char ch : text) quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

// Starts /bin/sh -c commandLine with every signal at its default and none
// blocked (whatever this program set for itself: SIGPIPE ignored, say). On
// a terminal of its own when terminalPath is set: in a new session, for
// which that terminal is the controlling one.
pid_t StartShell(const std::string& commandLine, const std::string& hostPath, const std::string& terminalPath,
                 const Identity& user) {
    const bool asOther = RunByRoot() && user.uid != 0;
    std::vector<std::string> env = ChildEnvironment(hostPath, asOther ? &user : nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string shell = "/bin/sh", dashC = "-c", command = commandLine;
    char* argv[] = {shell.data(), dashC.data(), command.data(), nullptr};
    if (asOther) {  // posix_spawn cannot change the user: a fork of our own
        const pid_t pid = fork();
        if (pid < 0) throw RunFailure(std::string("cannot start the command interpreter /bin/sh: ") + std::strerror(errno));
        if (pid == 0) BecomeAndRun(user, terminalPath.empty() ? nullptr : terminalPath.c_str(), argv, envp.data());
        if (terminalPath.empty()) setpgid(pid, pid);
        return pid;
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setsigmask(&attributes, &none);
    short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A process group of its own either way, so that an ending program can
    // end all of it.
    posix_spawnattr_setpgroup(&attributes, 0);
    if (terminalPath.empty()) flags |= POSIX_SPAWN_SETPGROUP;
    if (!terminalPath.empty()) {
        flags |= POSIX_SPAWN_SETSID;
        posix_spawn_file_actions_addopen(&actions, 0, terminalPath.c_str(), O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
        posix_spawn_file_actions_adddup2(&actions, 0, 2);
    }
    posix_spawnattr_setflags(&attributes, flags);
    pid_t pid;
    const int error = posix_spawn(&pid, "/bin/sh", &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) throw RunFailure(std::string("cannot start the command interpreter /bin/sh: ") + std::strerror(error));
    return pid;
}

std::string DescribeStatus(int status) {
    if (WIFSIGNALED(status)) return std::string("killed by signal ") + std::to_string(WTERMSIG(status)) + " (" +
                                    strsignal(WTERMSIG(status)) + ")";
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

}  // namespace

std::string CompilerCommandLine(const std::string& compilerCommand, const std::string& outputPath) {
    return compilerCommand + " " + ShellQuoted(outputPath);
}

void RunCompiler(Session& session) {
    Console& console = session.console;
    ClearScreen(console);
    SetColours(console, 7);
    const std::string& command = session.config.compilerCommand;
    const std::string& outputPath = session.options.outputPath;
    if (command.find_first_not_of(" \t") == std::string::npos) return;  // no compiler configured
    const size_t length = command.size() + 1 + outputPath.size();
    if (length > kCommandLineLimit)
        throw RunFailure("the compiler command line (entry 4, a space and the output path) is " +
                             std::to_string(length) + " characters long; at most " +
                             std::to_string(kCommandLineLimit) + " fit",
                         "the bulletin " + outputPath + " is complete but was not compiled");
    const std::string commandLine = CompilerCommandLine(command, outputPath);
    FrontEndShow(console);
    const std::string terminal = FrontEndHandOver(console);
    int status = 0;
    std::string shown;
    try {
        const pid_t pid = StartShell(commandLine, ResolveDosPath(outputPath), terminal, session.config.owner);
        status = FrontEndWaitChild(console, pid, shown);
    } catch (...) {
        FrontEndTakeBack(console);
        throw;
    }
    FrontEndTakeBack(console);
    session.compilerSaid = shown;
    // The MECCA compiler ends with status 0 after errors too: its count line tells.
    const std::string errors = ErrorCountLine(shown);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && errors.empty()) return;
    session.compilerStatus = status ? status : kCompilerSaidErrors;
    session.report.push_back("tallowmire: the compiler failed (" +
                             (status ? DescribeStatus(status) : "it said " + PrintableText(errors) + ", though its exit status was 0") +
                             "): " + PrintableText(commandLine));
}
