#pragma once

// The colorimeter served through the broker: the test process is a client of
// the broker cvdeviced (started by its first call), which runs one plug-in
// host per attached colorimeter. Waiting is real time.
#include "ColorimeterClient.h"

#include <gtest/gtest.h>

class BrokerSession : public ColorimeterClient {
public:
    // Attaches a colorimeter at the path to the broker's hardware list (unless
    // the simulation attached it already) and waits for its device.
    BrokerSession(const std::string& deviceName, const std::string& hardwarePath);
    // Detaches the instrument: its host ends.
    ~BrokerSession() override;

    bool waitUntil(const std::function<bool()>& condition, double seconds = kWaitSeconds) override;
    // The full exit code of a host that ended, as the broker publishes it; 0 when none.
    long long launchErrorCode() const;
};

// Points this process, and the broker it starts, at the build's broker, host
// and the folder of the module under test; stops the broker at the end.
class BrokerEnvironment : public ::testing::Environment {
public:
    explicit BrokerEnvironment(std::string pluginFolder)
        : mPluginFolder(std::move(pluginFolder))
    {
    }
    void SetUp() override;
    void TearDown() override;

private:
    std::string mPluginFolder;
};

// The folder of the plug-in hosts' logs.
std::string pluginLogFolder();
