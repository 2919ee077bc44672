// The broker's idle timeout on the framework's virtual clock: a broker with a
// client stays however long the client stays; one without clients stops once
// the timeout has passed. The broker runs turn by turn in this process, so
// time moves only when the test moves it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Broker.h"
#include "Wire.h"
#include "huemaro_test/Eventually.h"

namespace wire = cvd::wire;
using huemaro_test::eventually;

namespace {

constexpr double kIdleTimeout = 30; // the broker's default

// A broker serving the test's runtime folder, with no plug-ins, on virtual time.
class IdleBroker : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("CVDEVICED_IDLE_TIMEOUT");
        CVClockUseVirtualTime(1000);
        const std::string path = wire::socketPath();
        const int fd = cvd::listenOn(path);
        ASSERT_GE(fd, 0);
        listenFd = fd;
        broker = std::make_unique<cvd::Broker>(listenFd, path, true, std::vector<std::string>());
    }
    void TearDown() override
    {
        broker.reset();
        if (listenFd >= 0)
            close(listenFd);
    }
    // One turn that finds something to do returns at once; the wait only
    // keeps a turn with nothing to do from spinning.
    std::optional<int> turn() { return broker->turn(std::chrono::milliseconds(50)); }
    // Virtual seconds pass, and the broker takes a turn.
    std::optional<int> after(double seconds)
    {
        CVClockAdvanceVirtualTime(seconds);
        return turn();
    }
    // Connects a client that says hello, turning the broker until it is greeted.
    int greetedClient()
    {
        std::atomic<int> client{-2};
        std::thread greeter([&] {
            const int fd = wire::connectTo(wire::socketPath());
            std::vector<uint8_t> pending;
            wire::Frame reply;
            client = fd >= 0 && wire::greet(fd, wire::ClientRole, std::string(), pending, reply) ? fd : -1;
        });
        const bool answered = eventually([&] { return client != -2; }, 60, [&] { turn(); });
        greeter.join();
        return answered ? client.load() : -1;
    }

    int listenFd = -1;
    std::unique_ptr<cvd::Broker> broker;
};

TEST_F(IdleBroker, WithoutAClientItStopsOnceTheTimeoutHasPassed)
{
    EXPECT_EQ(turn(), std::nullopt);
    EXPECT_EQ(after(kIdleTimeout - 1), std::nullopt) << "stopped before its timeout";
    EXPECT_EQ(after(1), 0);
    struct stat info {};
    EXPECT_NE(stat(wire::socketPath().c_str(), &info), 0) << "left its socket file";
}

TEST_F(IdleBroker, AConnectedClientKeepsItUntilATimeoutAfterTheClientHasGone)
{
    const int client = greetedClient();
    ASSERT_GE(client, 0);
    EXPECT_TRUE(broker->hasClients());
    for (int hour = 0; hour < 3; ++hour)
        EXPECT_EQ(after(3600), std::nullopt) << "stopped with a client connected";

    close(client);
    ASSERT_TRUE(eventually([&] { return !broker->hasClients(); }, 60, [&] { turn(); }));
    EXPECT_EQ(after(kIdleTimeout - 1), std::nullopt) << "stopped before a timeout had passed since the client went";
    EXPECT_EQ(after(1), 0);
}

// The socket file is private to its user whatever the umask allows.
TEST(BrokerSocket, IsPrivateUnderAPermissiveUmask)
{
    const std::string path = wire::socketPath() + ".open";
    const mode_t saved = umask(0);
    const int fd = cvd::listenOn(path);
    umask(saved);
    ASSERT_GE(fd, 0);
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    close(fd);
    unlink(path.c_str());
}

} // namespace
