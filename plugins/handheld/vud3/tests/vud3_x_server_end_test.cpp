// Through the broker, on an X server of the test's own: when the server ends
// after the colorimeter has read the screen, while the broker still holds the
// plug-in host (as when a desktop session or xvfb-run ends), the host ends
// with status 1 and says why, and the broker does not start it again.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "BrokerProcess.h"
#include "BrokerSession.h"
#include "Expectations.h"
#include "huemaro_test/PrivateXServer.h"

namespace {

namespace fs = std::filesystem;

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

TEST(Vud3XServerEnd, TheHostEndsWithItsServerAndIsNotStartedAgain)
{
    useNoiseFreeSimulation();
    huemaro_test::PrivateXServer server({"-screen", "0", "1920x1080x24"});
    ASSERT_FALSE(server.name().empty()) << "no Xvfb";
    // The broker, started by the first call below, and its host inherit it.
    setenv("DISPLAY", server.name().c_str(), 1);
    vud3sim::Device colorimeter;
    colorimeter.path = "sim:vud3-x-server/colorimeter";
    colorimeter.display = 0;
    const std::unique_ptr<ColorimeterClient> client = openColorimeter(BROKER_DEVICE_NAME, colorimeter);
    ASSERT_EQ(client->calibrationStatus(), 1) << "the colorimeter did not connect";
    // A reading of the screen: the host now holds its own connection to the server.
    ASSERT_TRUE(client->send("Measure"));
    ASSERT_EQ(client->lastCode("Measure"), 0) << client->lastMessage("Measure");

    server.stop();
    // The broker publishes the exit code of a host that ended; a host that
    // died on a signal is started once more instead, with a log of its own.
    ASSERT_TRUE(client->waitUntil([&] { return launchErrorCodeOf(client->device()) != 0 || hostLogs() > 1; }, 60))
        << brokerLog();
    EXPECT_EQ(launchErrorCodeOf(client->device()), 1) << brokerLog();
    EXPECT_EQ(hostLogs(), 1) << brokerLog();
    const std::string log = brokerLog();
    EXPECT_NE(log.find("the X server " + server.name() + " went away"), std::string::npos) << log;
    EXPECT_EQ(log.find("died on signal"), std::string::npos) << log;
}

} // namespace
