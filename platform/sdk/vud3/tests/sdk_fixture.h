// A test simulation with three vud3 instruments (one detached), a fresh SDK
// state per test, and the library initialised.
#ifndef VUD3SDK_TESTS_SDK_FIXTURE_H
#define VUD3SDK_TESTS_SDK_FIXTURE_H

#include "vud3sdk/vud3SDK.h"
#include "vud3sdk/vud3SimControl.h"

#include "sim/simulation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

inline const char* const closedPath = "sim:usb-1-2"; // diffuser away: screen
inline const char* const openPath = "sim:usb-1-3";   // diffuser over the sensor

class Vud3Sdk : public ::testing::Test {
protected:
    static std::string simulationFile()
    {
        return HUEMARO_SOURCE_DIR "/platform/sdk/vud3/tests/data/two-colorimeters.json";
    }

    void SetUp() override
    {
        setenv("HUEMARO_SIMULATION", simulationFile().c_str(), 1);
        vud3sim::reset();
        ASSERT_EQ(vud3Initialize(), VUD3_SUCCESS);
    }

    void TearDown() override { vud3Destroy(); }

    // The handle of the device at path, found the way a plug-in finds it.
    static vud3Handle handleOf(const std::string& path)
    {
        const unsigned count = vud3GetNumberOfDevices();
        for (unsigned index = 0; index < count; ++index) {
            vud3Handle handle = 0;
            char buffer[VUD3_DEVICE_PATH_SIZE] = {};
            if (vud3GetDeviceHandle(index, &handle) == VUD3_SUCCESS
                && vud3FuncGetDevicePath(handle, buffer, sizeof buffer) == VUD3_SUCCESS && path == buffer)
                return handle;
        }
        ADD_FAILURE() << "no device at " << path;
        return 0;
    }

    // What a perfect instrument reads on the simulation's first display.
    static huemaro::sim::Xyz predicted(int r, int g, int b)
    {
        return huemaro::sim::Simulation::fromEnvironment()->xyzForPixelNoiseFree(0, r, g, b);
    }

    static void expectReading(vud3Handle handle, const huemaro::sim::Xyz& expected)
    {
        vud3XYZ xyz{};
        ASSERT_EQ(vud3MeasureXYZ(handle, &xyz), VUD3_SUCCESS);
        EXPECT_NEAR(xyz.X, expected.X, 1e-9 * expected.X);
        EXPECT_NEAR(xyz.Y, expected.Y, 1e-9 * expected.Y);
        EXPECT_NEAR(xyz.Z, expected.Z, 1e-9 * expected.Z);
    }

    static vud3Handle opened(const std::string& path)
    {
        const vud3Handle handle = handleOf(path);
        EXPECT_EQ(vud3DeviceQuickOpen(handle), VUD3_SUCCESS);
        return handle;
    }
};

#endif
