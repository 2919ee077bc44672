// The colorant list: colour spaces with their channels and names, ink
// limits, priorities, order positions, copies and the separation parameters;
// and the default colorants' spectra.
#include "colour/NxoColourErrors.h"
#include "print/NxoColorantList.h"
#include "print/NxoDefaultColorants.h"

#include "colour/NxoSpectral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<std::string> names(const TColorantList& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.channelCount(); ++i)
        out.push_back(list.channel(i)->channelName());
    return out;
}

using Names = std::vector<std::string>;

// Each colour space fixes the channel count, the default channel names and the CMYK separation
// switch. Per the table, the switch is on exactly where the first four channels come out as Cyan,
// Magenta, Yellow and Black. A six-colour N-colour space gets those four plus numbered names for
// channels 5 and 6. A three-colour N-colour space and RGB get no CMYK names and the switch off.
TEST(NxoColorantList, ColourSpacesGiveChannelsNamesAndSeparation)
{
    struct Case {
        NxoSignature space;
        Names names;
        int separation;
    };
    const Case cases[] = {
        {nxoSigCMYK, {"Cyan", "Magenta", "Yellow", "Black"}, 1},
        {nxoSigCMYKRGB, {"Cyan", "Magenta", "Yellow", "Black", "Red", "Green", "Blue"}, 1},
        {nxoSigCMYKGB, {"Cyan", "Magenta", "Yellow", "Black", "Green", "Blue"}, 1},
        {nxoSigCMYKB, {"Cyan", "Magenta", "Yellow", "Black", "Blue"}, 1},
        {nxoNColorSignature(6), {"Cyan", "Magenta", "Yellow", "Black", "Channel 5", "Channel 6"}, 1},
        {nxoNColorSignature(3), {"Channel 1", "Channel 2", "Channel 3"}, 0},
        {nxoSigVant,
         {"Vantrel Cyan", "Vantrel Magenta", "Vantrel Yellow", "Vantrel Black", "Vantrel Orange", "Vantrel Green"},
         1},
        {nxoSigRGB, {"Red", "Green", "Blue"}, 0},
    };
    for (const Case& c : cases) {
        TColorantList list;
        // ASSERT rather than EXPECT, so a space that is refused ends the case before its names are
        // compared against the table.
        ASSERT_EQ(list.setColorSpace(c.space), nxoNoErr);
        EXPECT_EQ(names(list), c.names);
        EXPECT_EQ(list.useCMYKSeparation(), c.separation);
    }
}

// A list must hold a space first, so there is something that a refused space can be seen to leave
// alone.
TEST(NxoColorantList, SpacesAListCannotHoldAreRefused)
{
    TColorantList list;
    ASSERT_EQ(list.setColorSpace(nxoSigCMYKRG), nxoNoErr);
    // Lab, spectral, a twelve-colour N-colour space and an unknown four-character code are all
    // refused, and each refusal keeps the six-channel CMYKRG space and its count.
    for (NxoSignature space : {nxoSigLab, nxoSigSpectrum, nxoNColorSignature(12), nxoFourCC("C*X ")}) {
        EXPECT_EQ(list.setColorSpace(space), nxoErrUnknownSignature);
        EXPECT_EQ(list.colorSpace(), nxoSigCMYKRG);
        EXPECT_EQ(list.channelCount(), 6);
    }
    // Indices outside the six channels, 10 and -1 here, are refused with nxoErrBadArgument by the
    // setters, and channel() returns null for them rather than a pointer.
    EXPECT_EQ(list.setInkSample(10, nxoDefaultColorants[0].spectrum), nxoErrBadArgument);
    EXPECT_EQ(list.setChannelName(-1, "x"), nxoErrBadArgument);
    EXPECT_EQ(list.channel(10), nullptr);
}

TEST(NxoColorantList, TotalInkLimitBetweenItsBounds)
{
    TColorantList list;
    ASSERT_EQ(list.setColorSpace(nxoSigCMYK), nxoNoErr);
    // RGB gives 300 below, one hundred for each of its three channels, in the same way.
    EXPECT_EQ(list.totalInkLimit(), 400); // the four separation maxima
    ASSERT_EQ(list.setColorSpace(nxoSigRGB), nxoNoErr);
    EXPECT_EQ(list.totalInkLimit(), 300);
    ASSERT_EQ(list.setColorSpace(nxoSigCMYKRG), nxoNoErr);
    // For CMYKRG the limit cannot go below the separation's 400, so 100 is raised. It can go above
    // it, as 450 shows.
    list.setTotalInkLimit(100);
    EXPECT_EQ(list.totalInkLimit(), 400); // raised to the separation's maxima
    list.setTotalInkLimit(450);
    EXPECT_EQ(list.totalInkLimit(), 450);
    list.setIndividualInkLimit(4, 20);
    list.setChannelEnabled(5, 0);
    // The expected 420 is the separation's 400 plus channel 4's new limit of 20. Disabled channel
    // 5 adds nothing, and the total of 450 is then lowered to this new maximum.
    EXPECT_EQ(list.maximumTotalInkLimit(), 420);
    EXPECT_EQ(list.totalInkLimit(), 420);
}

TEST(NxoColorantList, SeparatedInksShareOnePriority)
{
    TColorantList list;
    ASSERT_EQ(list.setColorSpace(nxoSigCMYKR), nxoNoErr);
    // Channel 2 is one of the four separated inks, so its priority of 7 spreads to channels 0 to
    // 3. Channel 4, Red, keeps its own priority of 3.
    ASSERT_EQ(list.setInkPriority(2, 7), nxoNoErr);
    ASSERT_EQ(list.setInkPriority(4, 3), nxoNoErr);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.inkPriority(i), 7);
    EXPECT_EQ(list.inkPriority(4), 3);
    // Turning the list into plain N-colour keeps the five channels but drops the named space and
    // switches the separation off.
    EXPECT_EQ(list.makePlainNColor(), 0);
    EXPECT_EQ(list.colorSpace(), nxoNColorSignature(5));
    EXPECT_EQ(list.useCMYKSeparation(), 0);
}

TEST(NxoColorantList, OrderPositions)
{
    TColorantList list;
    ASSERT_EQ(list.setColorSpace(nxoNColorSignature(8)), nxoNoErr);
    // A position past the eight channels is returned unchanged, so 9 maps to 9.
    EXPECT_EQ(list.channelAtOrderPosition(9), 9);
    // Position 8 is one past the last channel and -1 is below the first, so both swaps are
    // refused.
    EXPECT_EQ(list.swapOrderPositions(0, 8), nxoErrBadArgument);
    EXPECT_EQ(list.swapOrderPositions(-1, 2), nxoErrBadArgument);
    // After the swap the mapping is symmetric: channel 1 sits at position 6, and position 6 holds
    // channel 1.
    ASSERT_EQ(list.swapOrderPositions(1, 6), nxoNoErr);
    EXPECT_EQ(list.orderPosition(1), 6);
    EXPECT_EQ(list.orderPosition(6), 1);
    EXPECT_EQ(list.channelAtOrderPosition(6), 1);
    list.setChannelEnabled(3, 0);
    int ranks[10];
    int count = 0;
    // The compact order leaves out the disabled channel, so eight channels give a count of 7. The
    // buffer has room for ten.
    list.compactOrder(ranks, &count);
    EXPECT_EQ(count, 7);
}

TEST(NxoColorantList, DarkestInksFillTheTotalDarkestFirst)
{
    TColorantList list;
    ASSERT_EQ(list.setColorSpace(nxoNColorSignature(3)), nxoNoErr);
    list.setDefaultColorant(0, "Yellow");
    list.setDefaultColorant(1, "Black");
    list.setDefaultColorant(2, "Cyan");
    // The inks are filled in order of darkness, each up to 100, until the limit of 250 is used:
    // black takes 100, cyan takes 100, and yellow gets the remaining 250 - 200 = 50.
    list.setTotalInkLimit(250);
    double amounts[10];
    list.darkestInkAmounts(amounts);
    EXPECT_EQ(amounts[1], 100); // black first
    EXPECT_EQ(amounts[2], 100); // then cyan
    EXPECT_EQ(amounts[0], 50);  // yellow gets the rest
    list.shadowInkAmounts(amounts);
    EXPECT_EQ(amounts[0], 30);
    EXPECT_EQ(amounts[1], 30);
    // For CMYK the amounts come from the separation instead, which here is preset 4.
    ASSERT_EQ(list.setColorSpace(nxoSigCMYK), nxoNoErr);
    list.darkestInkAmounts(amounts);
    EXPECT_EQ(amounts[0], 0);
    EXPECT_EQ(amounts[3], 100); // MaxK of preset 4
}

// Ink control is metamerism, channels 0 to 3 get priorities 1 to 4 and limits 60 to 63, and
// channel 1 is disabled. The parameters are packed over the enabled channels 0, 2 and 3. So the
// second offset is channel 2's priority of 3, and the third maximum is channel 3's limit of 63.
TEST(NxoColorantList, SeparationParamsFollowTheEnabledChannels)
{
    TColorantList list;
    ASSERT_EQ(list.setColorSpace(nxoNColorSignature(4)), nxoNoErr);
    list.setInkControl(nxoInkControlMetamerism);
    for (int i = 0; i < 4; ++i) {
        list.setInkPriority(i, i + 1);
        list.setIndividualInkLimit(i, 60 + i);
    }
    list.setChannelEnabled(1, 0);
    double light[36];
    for (int k = 0; k < 36; ++k)
        light[k] = 10 + k;
    // The second light is a ramp from 10 to 45, so its last sample is 10 + 35 = 45.
    ASSERT_EQ(list.setMetamerismLight(1, light, "Ramp"), nxoNoErr);
    NxoSeparationParams params;
    list.fillSeparationParams(&params);
    EXPECT_EQ(params.settings, list.separation());
    // A four-colour N-colour space has no CMYK separation, so the flag is 0.
    EXPECT_EQ(params.useSeparation, 0);
    EXPECT_EQ(params.totalInkLimit, list.totalInkLimit());
    EXPECT_EQ(params.solver.preferredOffsets[1], 3); // channel 2 is the second enabled one
    EXPECT_EQ(params.channelMaxima[2], 63);
    EXPECT_EQ(params.solver.illuminants, 1);
    EXPECT_EQ(params.solver.preferredOffset, 0);
    EXPECT_EQ(params.solver.secondIlluminant[35], 45);
}

TEST(NxoColorantList, SavedCopyRestoresTheList)
{
    TColorantList list;
    ASSERT_EQ(list.setColorSpace(nxoSigCMYKRB), nxoNoErr);
    list.setChannelName(4, "Warm Red");
    // The saved copy must hold the renamed channel 4. Switching to RGB afterwards replaces every
    // channel, and restoring brings back both the space and the name. Channel 5 keeps its default
    // name, Blue.
    list.saveCopy();
    ASSERT_EQ(list.setColorSpace(nxoSigRGB), nxoNoErr);
    list.restoreCopy();
    EXPECT_EQ(list.colorSpace(), nxoSigCMYKRB);
    EXPECT_EQ(list.channel(4)->channelName(), "Warm Red");
    EXPECT_EQ(list.channel(5)->channelName(), "Blue");
}

// The authored default spectra under D50 show the hues of their names.
TEST(NxoDefaultColorants, SpectraShowTheirInksHues)
{
    struct Case {
        const char* name;
        double hueFrom, hueTo; // degrees, hue angle of a*, b*
        double minChroma, maxLightness;
    };
    const Case cases[] = {
        {"Cyan", 200, 250, 35, 70},          {"Magenta", 320, 365, 50, 60},
        {"Yellow", 80, 100, 70, 95},         {"Red", 20, 50, 50, 55},
        {"Green", 130, 175, 35, 65},         {"Blue", 270, 320, 25, 40},
        {"Vantrel Cyan", 200, 250, 35, 75},  {"Vantrel Magenta", 320, 365, 50, 60},
        {"Vantrel Yellow", 80, 100, 70, 95}, {"Vantrel Orange", 45, 75, 60, 75},
        {"Vantrel Green", 130, 175, 40, 70},
    };
    for (const Case& c : cases) {
        NxoColorValues lab{};
        ASSERT_EQ(nxoSpectrumToColor(nxoDefaultColorants[nxoFindDefaultColorant(c.name)].spectrum, nxoSigLab, &lab),
                  nxoNoErr);
        // atan2 gives degrees in the range -180 to 180. Adding 360 below hueFrom lets a range
        // cross zero: for magenta, 320 to 365, a hue of -10 becomes 350 and is checked against
        // that range.
        double hue = std::atan2(lab.v[2], lab.v[1]) * 180 / M_PI;
        if (hue < c.hueFrom)
            hue += 360;
        EXPECT_GE(hue, c.hueFrom) << c.name;
        EXPECT_LE(hue, c.hueTo) << c.name;
        EXPECT_GE(std::hypot(lab.v[1], lab.v[2]), c.minChroma) << c.name;
        EXPECT_LE(lab.v[0], c.maxLightness) << c.name;
    }
    // The two blacks have no hue to test, so they are held to a low lightness and a chroma under 5
    // instead.
    for (const char* neutral : {"Black", "Vantrel Black"}) {
        NxoColorValues lab{};
        nxoSpectrumToColor(nxoDefaultColorants[nxoFindDefaultColorant(neutral)].spectrum, nxoSigLab, &lab);
        EXPECT_LT(lab.v[0], 25) << neutral;
        EXPECT_LT(std::hypot(lab.v[1], lab.v[2]), 5) << neutral;
    }
    // An unknown name gives index 0, the same as the first default colorant, so the lookup cannot
    // be used to detect a missing name.
    EXPECT_EQ(nxoFindDefaultColorant("Unknown ink"), 0);
    EXPECT_EQ(nxoFindDefaultColorant("ShinyWhite"), 17);
}

} // namespace
