// cvdeviced, the device broker:  cvdeviced [--detach]
// One per user: it holds a lock on "$XDG_RUNTIME_DIR/cvdeviced.lock" (which
// also names its process id) and listens on "$XDG_RUNTIME_DIR/cvdeviced.socket".
// A second broker finds the lock taken and exits with 1, leaving the first in
// place. --detach returns once the daemon listens (how clients start it); the
// daemon then writes its log to "cvdeviced.log" in the framework's log folder.
// Started by a service manager's socket unit (LISTEN_PID, LISTEN_FDS), it serves
// the socket passed in and leaves that socket's file in place when it stops.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "Broker.h"
#include "Layout.h"
#include "base/lock_file.h"
#include "base/log_file.h"

namespace {

std::vector<std::string> pluginFolders()
{
    std::vector<std::string> folders;
    const char* list = std::getenv("CVDEVICE_PLUGIN_PATH");
    std::string path = list && *list ? list : cvd::layout::pluginFolder();
    if (path.empty())
        std::fprintf(stderr, "cvdeviced: cannot read /proc/self/exe to find the plug-ins; set CVDEVICE_PLUGIN_PATH\n");
    std::stringstream stream(path);
    for (std::string folder; std::getline(stream, folder, ':');)
        if (!folder.empty())
            folders.push_back(folder);
    return folders;
}

// Takes the broker's lock; false when another broker holds it.
bool takeLock(const std::string& path, hbase::LockFile& lock)
{
    const int error = lock.acquire(path, hbase::LockFile::Wait::DontWait);
    if (error == EWOULDBLOCK) {
        char pid[32] = {};
        ssize_t got = read(lock.fd(), pid, sizeof pid - 1);
        std::fprintf(stderr, "cvdeviced: a broker already runs (process %s)\n", got > 0 ? pid : "?");
        return false;
    }
    if (error != 0) {
        std::fprintf(stderr, "cvdeviced: cannot open %s: %s\n", path.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

void writePid(int lockFd)
{
    const std::string pid = std::to_string(getpid());
    if (ftruncate(lockFd, 0) != 0 || pwrite(lockFd, pid.data(), pid.size(), 0) != static_cast<ssize_t>(pid.size()))
        std::fprintf(stderr, "cvdeviced: cannot note the process id: %s\n", std::strerror(errno));
}

// The listening socket a service manager passed in (descriptor 3), or -1.
int passedSocket()
{
    const char* pid = std::getenv("LISTEN_PID");
    const char* count = std::getenv("LISTEN_FDS");
    const bool passed = pid && count && std::strtol(pid, nullptr, 10) == getpid() && std::strcmp(count, "1") == 0;
    for (const char* name : {"LISTEN_PID", "LISTEN_FDS", "LISTEN_FDNAMES"})
        unsetenv(name); // not for the hosts
    if (!passed)
        return -1;
    constexpr int fd = 3;
    int type = 0;
    socklen_t size = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM) {
        std::fprintf(stderr, "cvdeviced: the passed descriptor %d is no stream socket; listening myself\n", fd);
        return -1;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 || fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
        std::fprintf(stderr, "cvdeviced: cannot set up the passed socket: %s\n", std::strerror(errno));
        return -1;
    }
    return fd;
}

// The first process waits until the daemon reports that it listens.
bool detach(int& readyFd)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid > 0) {
        close(pipeFds[1]);
        char ready = 0;
        const bool listening = read(pipeFds[0], &ready, 1) == 1;
        std::_Exit(listening ? 0 : 1);
    }
    close(pipeFds[0]);
    readyFd = pipeFds[1];
    if (chdir("/") != 0)
        std::fprintf(stderr, "cvdeviced: cannot change to /: %s\n", std::strerror(errno));
    return true;
}

// A detached broker outlives the client that started it, so it keeps none of
// that client's descriptors: a client whose output is a pipe would otherwise
// not see the pipe end before the broker ends. Its output, and its hosts',
// goes to "cvdeviced.log" in the framework's log folder.
void leaveStartersDescriptors(std::initializer_list<int> keep)
{
    int output = -1;
    if (CVLogSetOutputFile("cvdeviced.log") == kCVSuccess) {
        output = hbase::openLogFile(CVLogGetOutputFile(), hbase::LogStart::Append, 0600);
        CVLogSetOutputFile(nullptr); // back to standard error, which becomes that file
    }
    if (output < 0)
        output = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (output >= 0) {
        dup2(output, STDOUT_FILENO);
        dup2(output, STDERR_FILENO);
        close(output);
    }
    std::vector<int> inherited;
    if (DIR* folder = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(folder)) {
            char* end = nullptr;
            const long fd = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && fd > STDERR_FILENO && fd != dirfd(folder)
                && std::find(keep.begin(), keep.end(), fd) == keep.end())
                inherited.push_back(static_cast<int>(fd));
        }
        closedir(folder);
    }
    for (int fd : inherited)
        close(fd);
}

} // namespace

int main(int argc, char* argv[])
{
    const bool detached = argc == 2 && std::strcmp(argv[1], "--detach") == 0;
    if (argc > 2 || (argc == 2 && !detached)) {
        std::fprintf(stderr, "usage: %s [--detach]\n", argv[0]);
        return 2;
    }
    // The broker itself never joins a broker. Its peers may vanish while it
    // writes to them: no SIGPIPE (its hosts inherit that).
    unsetenv("CVDEVICE_TRANSPORT");
    signal(SIGPIPE, SIG_IGN);
    const std::string socketPath = cvd::wire::socketPath();
    const std::string lockPath = cvd::wire::lockPath();
    if (socketPath.empty()) {
        std::fprintf(stderr, "cvdeviced: XDG_RUNTIME_DIR is not set (or too long for a socket)\n");
        return 1;
    }
    hbase::LockFile lock;
    if (!takeLock(lockPath, lock))
        return 1;
    const int lockFd = lock.fd();
    int readyFd = -1;
    if (detached && !detach(readyFd))
        return 1;
    writePid(lockFd);
    const int passedFd = passedSocket();
    const int listenFd = passedFd >= 0 ? passedFd : cvd::listenOn(socketPath);
    if (listenFd < 0)
        return 1;
    if (detached)
        leaveStartersDescriptors({lockFd, listenFd, readyFd});
    if (int null = open("/dev/null", O_RDONLY | O_CLOEXEC); null >= 0) {
        dup2(null, STDIN_FILENO);
        close(null);
    }
    CVLogInfo("cvdeviced: process %d listens on %s\n", static_cast<int>(getpid()), socketPath.c_str());
    int code;
    {
        cvd::Broker broker(listenFd, socketPath, passedFd < 0, pluginFolders());
        if (readyFd >= 0) {
            const char ready = 1;
            if (write(readyFd, &ready, 1) != 1)
                std::fprintf(stderr, "cvdeviced: cannot tell the starter that it listens\n");
            close(readyFd);
        }
        code = broker.run();
    }
    close(listenFd);
    return code;
}
