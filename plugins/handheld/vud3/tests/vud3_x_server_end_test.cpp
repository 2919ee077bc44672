// Through the broker, on an X server of the test's own: when the server ends
// after the colorimeter has read the screen, while the broker still holds the
// plug-in host (as when a desktop session or xvfb-run ends), the host ends
// and says why, the broker publishes no launch error and serves the
// instrument with a fresh host, and the next session's client, on a new X
// server of the same name, finds the instrument and reads its screen.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "BrokerProcess.h"
#include "BrokerSession.h"
#include "Expectations.h"
#include "huemaro_test/Eventually.h"
#include "huemaro_test/PrivateXServer.h"
#include "huemaro_test/SpawnedProcess.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kScreen{"-screen", "0", "1920x1080x24"};
const std::string kPath = "sim:vud3-x-server/colorimeter";
// Set in this test program when it runs again as the next session's client.
constexpr char kNextSessionVariable[] = "VUD3_NEXT_SESSION";

// How many plug-in hosts of the deployment have started: each writes a log of its own.
int hostLogs()
{
    int count = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(pluginLogFolder(), error))
        count += entry.path().filename().string().rfind(BROKER_DEVICE_NAME "_", 0) == 0 ? 1 : 0;
    return count;
}

std::string brokerLog()
{
    std::ifstream log(fs::path(pluginLogFolder()) / "cvdeviced.log");
    std::ostringstream text;
    text << log.rdbuf();
    return text.str();
}

// A server on a display number far above those that servers pick for
// themselves (Xvfb -displayfd counts from 0 up), so that no
// other test's server takes it once this one has ended.
std::unique_ptr<huemaro_test::PrivateXServer> serverOnAHighNumber()
{
    const int first = 3000 + static_cast<int>(getpid() % 3000);
    for (int number = first; number < first + 50; ++number) {
        auto server = std::make_unique<huemaro_test::PrivateXServer>(kScreen, ":" + std::to_string(number));
        if (!server->name().empty())
            return server;
    }
    return nullptr;
}

// The next session's client, in a process of its own: it finds the
// instrument the broker already serves and reads the screen.
void readAsTheNextSession()
{
    {
        BrokerSession client(BROKER_DEVICE_NAME, kPath);
        EXPECT_EQ(client.calibrationStatus(), 1) << "the colorimeter was not found";
        EXPECT_EQ(client.launchErrorCode(), 0);
        ASSERT_TRUE(client.send("Measure"));
        EXPECT_EQ(client.lastCode("Measure"), 0) << client.lastMessage("Measure");
    }
    // The instrument and the broker stay the first session's: this process
    // neither detaches the one nor stops the other on its way out.
    std::fflush(stdout);
    std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
}

TEST(Vud3XServerEnd, TheHostEndsWithItsServerAndTheNextSessionFindsTheInstrument)
{
    useNoiseFreeSimulation();
    if (std::getenv(kNextSessionVariable))
        readAsTheNextSession();
    std::unique_ptr<huemaro_test::PrivateXServer> server = serverOnAHighNumber();
    ASSERT_TRUE(server) << "no Xvfb";
    // The broker, started by the first call below, and its hosts inherit it.
    setenv("DISPLAY", server->name().c_str(), 1);
    vud3sim::Device colorimeter;
    colorimeter.path = kPath;
    colorimeter.display = 0;
    const std::unique_ptr<ColorimeterClient> client = openColorimeter(BROKER_DEVICE_NAME, colorimeter);
    ASSERT_EQ(client->calibrationStatus(), 1) << "the colorimeter did not connect";
    // A reading of the screen: the host now holds its own connection to the server.
    ASSERT_TRUE(client->send("Measure"));
    ASSERT_EQ(client->lastCode("Measure"), 0) << client->lastMessage("Measure");

    const std::string firstHost = client->attribute("DeviceProcessPID");
    server->stop();
    // A fresh host serves the instrument; a launch error would be published
    // in its place.
    ASSERT_TRUE(client->waitUntil(
        [&] {
            const std::string host = client->attribute("DeviceProcessPID");
            return launchErrorCodeOf(client->device()) != 0
                   || (host != firstHost && host != "<absent>" && client->calibrationStatus() == 1);
        },
        60))
        << brokerLog();
    EXPECT_EQ(launchErrorCodeOf(client->device()), 0) << brokerLog();
    EXPECT_EQ(hostLogs(), 2) << brokerLog();
    const std::string log = brokerLog();
    EXPECT_NE(log.find("the X server " + server->name() + " went away"), std::string::npos) << log;
    EXPECT_NE(log.find("ended with its session"), std::string::npos) << log;
    EXPECT_EQ(log.find("died on signal"), std::string::npos) << log;

    // The next session: a new server of the same name, and a new client.
    huemaro_test::PrivateXServer next(kScreen, server->name());
    ASSERT_EQ(next.name(), server->name());
    setenv(kNextSessionVariable, "1", 1);
    huemaro_test::SpawnedProcess nextClient(
        {fs::read_symlink("/proc/self/exe").string(), "--gtest_filter=Vud3XServerEnd.*"});
    unsetenv(kNextSessionVariable);
    // Only a bound for a hung client.
    ASSERT_TRUE(huemaro_test::eventually([&] { return nextClient.exitCode().has_value(); }, 120));
    EXPECT_EQ(nextClient.exitCode(), 0);
    EXPECT_EQ(hostLogs(), 2) << brokerLog();
}

} // namespace
