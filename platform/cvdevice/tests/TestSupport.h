// Small helpers shared by the framework's tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "cvdevice/CVDeviceFramework.h"

namespace cvtest {

// Owns one framework reference for the length of a test.
class Ref {
public:
    Ref() = default;
    explicit Ref(CVTypeRef ref)
        : ref_(ref)
    {
    }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref()
    {
        if (ref_)
            CVRelease(ref_);
    }
    CVTypeRef get() const { return ref_; }
    operator CVTypeRef() const { return ref_; }

private:
    CVTypeRef ref_ = nullptr;
};

inline CVStringRef S(const char* text)
{
    return CVConstStringCreateWithCString(text);
}

inline std::string text(CVStringRef string)
{
    const char* c = CVStringGetCString(string);
    return c ? c : "";
}

// Fails the test when objects made during it are still alive at its end.
class LeakCheckedTest : public ::testing::Test {
protected:
    void SetUp() override { liveAtStart_ = CVGetLiveObjectCount(); }
    void TearDown() override { EXPECT_EQ(CVGetLiveObjectCount(), liveAtStart_) << "framework objects leaked"; }

private:
    size_t liveAtStart_ = 0;
};

} // namespace cvtest
