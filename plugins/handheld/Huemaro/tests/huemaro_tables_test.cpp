// The dial instrument's fixed tables.
#include <gtest/gtest.h>

#include "HuemaroTables.h"

namespace {

using List = std::vector<std::string>;

// An empty option text, as when the instrument lacks the option, gives the combined name.
TEST(HuemaroTables, DisplayNames)
{
    EXPECT_EQ(huemaro_plugin::displayNameFor("yes"), "Huemaro Lirven");
    EXPECT_EQ(huemaro_plugin::displayNameFor("no"), "Huemaro Sabrel");
    EXPECT_EQ(huemaro_plugin::displayNameFor(""), "Huemaro Lirven/Sabrel");
}

TEST(HuemaroTables, ModesOfTheDialPositions)
{
    const List all{"SingleReflectance", "ScanningReflectance", "SingleEmission", "SingleAmbientLight"};
    EXPECT_EQ(huemaro_plugin::modesForPosition("Substrate", all),
              (List{"SingleReflectance", "ScanningReflectance", "SingleEmission"}));
    EXPECT_EQ(huemaro_plugin::modesForPosition("Projector", all), List{"SingleEmission"});
    EXPECT_EQ(huemaro_plugin::modesForPosition("Ambient", all), List{"SingleAmbientLight"});
    // The tile position offers no modes even when every mode is available.
    EXPECT_EQ(huemaro_plugin::modesForPosition("WhiteTile", all), List{});
    // The substrate's list is cut to what the SDK offers, keeping only emission.
    EXPECT_EQ(huemaro_plugin::modesForPosition("Substrate", List{"SingleEmission"}), List{"SingleEmission"});
}

TEST(HuemaroTables, ErrorCodes)
{
    // Pairs of SDK error and expected response code; -1 and 16 fall outside the table and both
    // give the generic SDK error code.
    for (const auto& [sdk, code] :
         std::vector<std::pair<int, int>>{{0, 0}, {1, 3}, {5, 30}, {6, 11}, {15, 27}, {16, 14}, {-1, 14}})
        EXPECT_EQ(huemaro_plugin::responseCodeForSdkError(sdk), code) << sdk;
}

} // namespace
