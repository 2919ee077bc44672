// The broker comes and goes with its clients: it ends a while after its last
// client has gone, taking its plug-in hosts along, and it serves a socket that a
// service manager made and passed in, leaving that socket's file in place.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BrokerTestSupport.h"
#include "Wire.h"
#include "huemaro_test/SpawnedProcess.h"

using namespace cvtest;

namespace {

constexpr int kIdleSeconds = 1;
const bool shortIdleTimeout = setenv("CVDEVICED_IDLE_TIMEOUT", std::to_string(kIdleSeconds).c_str(), 1) == 0;
::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new BrokerEnvironment);

// The processes whose parent is `parent`: a broker's hosts.
std::vector<pid_t> childrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    DIR* proc = opendir("/proc");
    while (const dirent* entry = proc ? readdir(proc) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atol(entry->d_name));
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (pid <= 0 || !std::getline(stat, line) || line.rfind(')') == std::string::npos)
            continue;
        char state = 0;
        long ppid = 0;
        std::istringstream fields(line.substr(line.rfind(')') + 1));
        if (fields >> state >> ppid && ppid == parent && state != 'Z')
            children.push_back(pid);
    }
    if (proc)
        closedir(proc);
    return children;
}

// A client of the running broker that said hello; -1 when none answers.
int greetedClient()
{
    const int fd = cvd::wire::connectTo(runtimeFile("cvdeviced.socket"));
    std::vector<uint8_t> pending;
    cvd::wire::Frame reply;
    if (fd >= 0 && cvd::wire::greet(fd, cvd::wire::ClientRole, std::string(), pending, reply))
        return fd;
    if (fd >= 0)
        close(fd);
    return -1;
}

// Starts a broker as clients do and becomes its client. A broker that ended
// for want of clients before this one came is started again.
int startBrokerAndConnect()
{
    const std::string start = std::string(CVDEVICED_PROGRAM) + " --detach";
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (std::system(start.c_str()) != 0)
            continue;
        if (const int fd = greetedClient(); fd >= 0)
            return fd;
    }
    return -1;
}

TEST(BrokerLifetime, EndsWithItsHostsOnceItsLastClientHasGone)
{
    const int client = startBrokerAndConnect();
    ASSERT_GE(client, 0);
    const pid_t broker = brokerPid();
    ASSERT_GT(broker, 0);
    ASSERT_EQ(attachEcho("sim:usb-idle-1", "I-1"), kCVSuccess);
    ASSERT_EQ(attachEcho("sim:usb-idle-2", "I-2"), kCVSuccess);
    std::vector<pid_t> hosts;
    ASSERT_TRUE(eventually([&] { return (hosts = childrenOf(broker)).size() == 2; }, 60.0));

    // Hosts are no clients: with its last client gone the broker ends while
    // both hosts still run, and they end with it.
    EXPECT_FALSE(processEnded(broker));
    close(client);
    EXPECT_TRUE(eventually([&] { return processEnded(broker); }, 60.0)) << "the broker outlived its last client";
    for (pid_t host : hosts)
        EXPECT_TRUE(eventually([&] { return processEnded(host); }, 60.0)) << "host " << host << " outlived its broker";
    struct stat info {};
    EXPECT_NE(stat(runtimeFile("cvdeviced.socket").c_str(), &info), 0) << "the broker left its socket file";

    // The next client starts a broker again.
    const int next = startBrokerAndConnect();
    ASSERT_GE(next, 0);
    EXPECT_NE(brokerPid(), broker);
    close(next);
    const pid_t second = brokerPid();
    EXPECT_TRUE(eventually([&] { return processEnded(second); }, 60.0));
}

// As systemd-socket-activate (or a systemd socket unit) starts it: the listening
// socket arrives as descriptor 3 and stays the manager's.
TEST(BrokerLifetime, ServesASocketItWasGivenAndLeavesItsFileWhenItEnds)
{
    const std::string socket = runtimeFile("cvdeviced.socket");
    // It passes on only the environment it is told to, as a user manager gives its units theirs.
    std::vector<std::string> arguments{"systemd-socket-activate", "--listen=" + socket};
    for (const char* name : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME", "CVDEVICED_IDLE_TIMEOUT", "CVDEVICE_HOST_PROGRAM",
                             "CVDEVICE_PLUGIN_PATH"})
        arguments.push_back(std::string("--setenv=") + name);
    arguments.push_back(CVDEVICED_PROGRAM);
    huemaro_test::SpawnedProcess manager(arguments);
    ASSERT_GT(manager.pid(), 0);
    // The socket's file appears before the manager listens: only a connection
    // tells that it does. The first one makes the manager start the broker.
    int client = -1;
    ASSERT_TRUE(eventually([&] { return (client = greetedClient()) >= 0; }, 60.0));

    EXPECT_EQ(brokerPid(), manager.pid()) << "the broker does not run in the process the manager started";
    close(client);
    EXPECT_TRUE(eventually([&] { return manager.exitCode().has_value(); }, 60.0));
    EXPECT_EQ(manager.exitCode(), 0);
    struct stat info {};
    EXPECT_EQ(stat(socket.c_str(), &info), 0) << "the broker removed the manager's socket file";
    unlink(socket.c_str());
}

} // namespace
