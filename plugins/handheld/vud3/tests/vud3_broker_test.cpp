// Through the broker only: a plug-in host that finds no colorimeter at its
// hardware path says so in its log and ends with the restart code, which the
// broker publishes in full.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "BrokerSession.h"
#include "Expectations.h"

namespace {

namespace fs = std::filesystem;

// How many plug-in logs in the folder contain the text.
int logsContaining(const fs::path& folder, const std::string& text)
{
    int count = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::ifstream log(entry.path());
        std::ostringstream content;
        content << log.rdbuf();
        count += content.str().find(text) != std::string::npos ? 1 : 0;
    }
    return count;
}

TEST(Vud3Broker, NoColorimeterAtThePathEndsTheHostWithTheRestartCode)
{
    useNoiseFreeSimulation();
    // The SDK knows a colorimeter, but at another path.
    vud3sim::Device elsewhere;
    elsewhere.path = "sim:vud3-broker/elsewhere";
    vud3sim::addDevice(elsewhere);

    const BrokerSession colorimeter(BROKER_DEVICE_NAME, "sim:vud3-broker/missing");
    // The full code, not the low 8 bits that an exit status would keep.
    EXPECT_EQ(colorimeter.launchErrorCode(), -1020);
    EXPECT_FALSE(CVDeviceGetConnected(colorimeter.device()));
    EXPECT_EQ(logsContaining(pluginLogFolder(), "NO DEVICES FOUND"), 1);
}

} // namespace
