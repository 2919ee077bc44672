#pragma once

// What the chart instruments' device classes share. A chart measurement runs
// on a worker thread while the run loop keeps answering commands, so whether
// one runs and whether a cancel was asked for are kept under locks of their
// own; commands that move the instrument pause the polling meanwhile.
#include <exception>
#include <string>

#include "CalvoraDevice/CriticalSection.h"
#include "CalvoraDevice/DevicePlugin.h"

class ChartDevicePlugin : public CalvoraDevice::DevicePlugin {
public:
    // The SDK's option read: the option's text, null when the SDK has none.
    using SdkOptionReader = const char* (*)(const char* key);

    ChartDevicePlugin(CVStringRef devicePath, CVStringRef pluginPath, SdkOptionReader readOption);

    // The chart measurement's state, shared between the run loop and the worker.
    bool isMeasuring()
    {
        const CalvoraDevice::ScopedLock guard(mMeasuringLock);
        return mMeasuring;
    }
    void setMeasuring(bool measuring)
    {
        const CalvoraDevice::ScopedLock guard(mMeasuringLock);
        mMeasuring = measuring;
    }
    bool isCancelRequested()
    {
        const CalvoraDevice::ScopedLock guard(mCancelLock);
        return mCancelRequested;
    }
    void setCancelRequested(bool requested)
    {
        const CalvoraDevice::ScopedLock guard(mCancelLock);
        mCancelRequested = requested;
    }

protected:
    // The option's text under the SDK lock; "" when the SDK has none.
    std::string option(const char* key);
    // The SDK's "LastError" for the run loop, which asks after every command:
    // busyText while a measurement holds the SDK (the run loop must not wait
    // for it), exceptionText when the SDK throws.
    template <class SdkException>
    const char* lastSdkErrorText(const char* busyText, const char* exceptionText)
    {
        static thread_local std::string text;
        if (isMeasuring())
            return busyText;
        try {
            text = option("LastError");
        } catch (const SdkException&) {
            text = exceptionText;
        }
        return text.c_str();
    }

    // Stops polling for its lifetime and restarts it when it was on, also when
    // the SDK throws in between.
    class PollingPause {
    public:
        explicit PollingPause(ChartDevicePlugin& plugin);
        ~PollingPause();
        PollingPause(const PollingPause&) = delete;
        PollingPause& operator=(const PollingPause&) = delete;

    private:
        ChartDevicePlugin& mPlugin;
        bool mWasPolling;
    };

    // Waits, turning the run loop, until no measurement runs or the bound
    // passes; logs "<what> did not end" when it still runs.
    void waitForMeasurementToEnd(double seconds, const char* what);
    // Answers a command that the SDK threw in: kErrorSdk, "<sdkName> SDK
    // exception: ..."; true (the command is handled).
    bool answerSdkException(const CalvoraDevice::Command& command, CalvoraDevice::MutableResponse& response,
                            const char* sdkName, const std::exception& error);

private:
    SdkOptionReader mReadOption;
    // Each held only for one read or write of its flag.
    CalvoraDevice::CriticalSection mCancelLock;
    bool mCancelRequested = false;
    CalvoraDevice::CriticalSection mMeasuringLock;
    bool mMeasuring = false;
};
