// Peers of another protocol version: the broker refuses a client or host that
// speaks another version (or none, as builds before the version did) and names
// both versions in its log; a client that meets a broker of an older build
// refuses it the same way instead of talking past it.
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BrokerTestSupport.h"
#include "Wire.h"

extern char** environ;

using namespace cvtest;
using namespace cvd;

namespace {

::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new BrokerEnvironment);

std::string brokerLog()
{
    std::ifstream in(runtimeFile("logs/cvdeviced.log"));
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Starts this test's broker and waits until it listens.
void startBroker()
{
    setenv("CVDEVICE_LOG_DIR", runtimeFile("logs").c_str(), 1);
    char* argv[] = {const_cast<char*>(CVDEVICED_PROGRAM), const_cast<char*>("--detach"), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, CVDEVICED_PROGRAM, nullptr, nullptr, argv, environ), 0);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// Sends a Hello of the role and version on a new connection; answers the reply
// and whether the broker closed the connection after it.
struct Greeting {
    bool answered = false;
    wire::Frame reply;
    bool closed = false;
};

Greeting helloAs(wire::Role role, const std::string& version)
{
    Greeting greeting;
    const int fd = wire::connectTo(wire::socketPath());
    if (fd < 0)
        return greeting;
    wire::setReceiveTimeout(fd, 30);
    wire::Frame hello;
    hello.type = wire::Type::Hello;
    hello.serial = 1;
    hello.code = role;
    hello.text = role == wire::HostRole ? "sim:echo/1" : "";
    hello.envelope.payload.assign(version.begin(), version.end());
    std::vector<uint8_t> bytes;
    wire::encodeFrame(hello, bytes);
    std::vector<uint8_t> pending;
    if (wire::writeAll(fd, bytes.data(), bytes.size()) && wire::readFrame(fd, pending, greeting.reply)) {
        greeting.answered = true;
        wire::Frame more;
        greeting.closed = !wire::readFrame(fd, pending, more);
    }
    close(fd);
    return greeting;
}

TEST(BrokerVersion, APeerOfAnotherVersionIsRefusedWithBothVersionsNamed)
{
    startBroker();
    const std::string ours = std::to_string(wire::kProtocolVersion);
    struct Case {
        wire::Role role;
        std::string version;
        std::string logged;
    } const cases[] = {
        {wire::ClientRole, "", "speaks protocol version none (an older build), this broker " + ours},
        {wire::ClientRole, "1", "speaks protocol version 1, this broker " + ours},
        {wire::HostRole, "", "speaks protocol version none (an older build), this broker " + ours},
        {wire::HostRole, "99", "speaks protocol version 99, this broker " + ours},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("role " + std::to_string(c.role) + " version '" + c.version + "'");
        const Greeting greeting = helloAs(c.role, c.version);
        ASSERT_TRUE(greeting.answered);
        EXPECT_EQ(greeting.reply.type, wire::Type::Reply);
        EXPECT_EQ(greeting.reply.code, kCVErrorVersion);
        EXPECT_EQ(greeting.reply.text, ours) << "the refusal names the broker's version";
        EXPECT_TRUE(greeting.closed);
        EXPECT_TRUE(eventually([&] { return brokerLog().find(c.logged) != std::string::npos; })) << brokerLog();
    }

    // This build's own version is welcome.
    const Greeting welcome = helloAs(wire::ClientRole, ours);
    ASSERT_TRUE(welcome.answered);
    EXPECT_EQ(welcome.reply.code, kCVSuccess);
    EXPECT_EQ(welcome.reply.text, ours);
}

TEST(BrokerVersion, AClientMeetingABrokerOfAnOlderBuildRefusesItAndSaysWhy)
{
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    // The older broker: it welcomes any hello and names no version.
    std::thread olderBroker([fd = ends[1]] {
        std::vector<uint8_t> pending;
        wire::Frame hello;
        if (wire::readFrame(fd, pending, hello)) {
            wire::Frame reply;
            reply.type = wire::Type::Reply;
            reply.serial = hello.serial;
            reply.code = kCVSuccess;
            std::vector<uint8_t> bytes;
            wire::encodeFrame(reply, bytes);
            wire::writeAll(fd, bytes.data(), bytes.size());
        }
    });
    std::vector<std::string> lines;
    CVLogSetHandler(
        [](void* context, int, const char* line) { static_cast<std::vector<std::string>*>(context)->push_back(line); },
        &lines);
    std::vector<uint8_t> pending;
    wire::Frame reply;
    const bool greeted = wire::greet(ends[0], wire::ClientRole, std::string(), pending, reply);
    CVLogSetHandler(nullptr, nullptr);
    olderBroker.join();
    close(ends[0]);
    close(ends[1]);

    EXPECT_FALSE(greeted);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "device broker: the running broker (cvdeviced) speaks protocol version none (an older build), "
                        "this program "
                            + std::to_string(wire::kProtocolVersion)
                            + "; stop that broker (a new one starts with the next call)");
}

} // namespace
