// The response codes' one list: a number named twice would give two meanings
// to one answer, and a code without a description a failure without a text.
#include <cvdevice/CVResponseCodes.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct Listed {
    const char* name;
    int code;
    bool deviceError;
};

#define LISTED_VERDICT(name, code, description) {#name, code, false},
#define LISTED_DEVICE_ERROR(name, code, description) {#name, code, true},
const Listed kListed[] = {CV_RESPONSE_VERDICTS(LISTED_VERDICT) CV_RESPONSE_DEVICE_ERRORS(LISTED_DEVICE_ERROR)};
#undef LISTED_VERDICT
#undef LISTED_DEVICE_ERROR

TEST(ResponseCodes, EveryCodeIsNamedOnceDescribedAndOfOneKind)
{
    std::map<int, std::string> names;
    for (const Listed& listed : kListed) {
        const auto [where, added] = names.emplace(listed.code, listed.name);
        EXPECT_TRUE(added) << listed.name << " and " << where->second << " share " << listed.code;
        const char* description = CVResponseCodeGetDescription(listed.code);
        ASSERT_NE(description, nullptr) << listed.name;
        EXPECT_EQ(*description == '\0', listed.code == kCVResponseSuccess) << listed.name;
        EXPECT_EQ(CVResponseCodeIsDeviceError(listed.code), listed.deviceError) << listed.name;
    }
    EXPECT_EQ(CVResponseCodeGetDescription(12345), nullptr);
    EXPECT_FALSE(CVResponseCodeIsDeviceError(12345));
}

} // namespace
