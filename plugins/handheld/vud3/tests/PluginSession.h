#pragma once

// The colorimeter plug-in loaded into the test process for an instrument of
// its own, with a client of its own process id on the in-process centre. Time
// is virtual: waiting advances it, so the 3 s diffuser polling runs at once.
#include "ColorimeterClient.h"

class PluginSession : public ColorimeterClient {
public:
    PluginSession(const std::string& deviceName, const vud3sim::Device& instrument,
                  const std::string& hardwarePath = std::string());

    // Turns the run loops; while the condition does not hold, virtual time
    // goes on in half seconds.
    bool waitUntil(const std::function<bool()>& condition, double seconds = kWaitSeconds) override;
    // Lets that much virtual time pass.
    void advance(double seconds);
    // The plug-in's entry point result (0: running).
    int entryResult() const { return mEntryResult; }

private:
    void pump();

    int mEntryResult = -1;
};

constexpr long long kClientProcess = 4242;
