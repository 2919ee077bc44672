/*
 * Pins splitString and containsString. Splitting keeps every empty piece, including one after a
 * trailing delimiter, accepts a multi-character delimiter, and appends to the output vector
 * instead of replacing it. containsString matches only a whole element, with case and any embedded
 * NUL counted.
 */
#include "CalvoraDevice/StringHelpers.h"

#include <gtest/gtest.h>

using CalvoraDevice::containsString;
using CalvoraDevice::splitString;

namespace {

struct SplitCase {
    std::string text;
    std::string delimiter;
    std::vector<std::string> pieces;
};

} // namespace

TEST(SplitString, KeepsEmptyPiecesAndTheTail)
{
    const std::vector<SplitCase> cases = {
        {"a,,b", ",", {"a", "", "b"}},    {"", ",", {""}},
        {"x;", ";", {"x", ""}},           {";x", ";", {"", "x"}},
        {"380,730", ",", {"380", "730"}}, {"one", ";", {"one"}},
        {"a::b::", "::", {"a", "b", ""}},
    };
    for (const SplitCase& c : cases) {
        std::vector<std::string> pieces;
        splitString(c.text, pieces, c.delimiter);
        EXPECT_EQ(pieces, c.pieces) << "text '" << c.text << "'";
    }
}

TEST(SplitString, AppendsToWhatIsThere)
{
    std::vector<std::string> pieces = {"kept"};
    splitString("a,b", pieces, ",");
    EXPECT_EQ(pieces, (std::vector<std::string>{"kept", "a", "b"}));
}

TEST(ContainsString, MatchesWholeElementsExactly)
{
    const std::vector<std::string> modes = {"SingleReflectance", "SingleEmission"};
    EXPECT_TRUE(containsString(modes, "SingleEmission"));
    EXPECT_FALSE(containsString(modes, "singleemission"));
    EXPECT_FALSE(containsString(modes, "Single"));
    // The 16-character string carries a NUL and an extra 'x', so it must not match the
    // 14-character element.
    EXPECT_FALSE(containsString(modes, std::string("SingleEmission\0x", 16)));
    // An empty list holds nothing, not even the empty string.
    EXPECT_FALSE(containsString({}, ""));
}
