/*
 * Tests scalar helpers: interval search and table interpolation, inverse shaping curves, bisection
 * for an inverse, and two index-based sorts driven by compare and swap callbacks. Quantisation to
 * 8, 16 and 32 bit words, fixed-point encodings and small min, max, swap and bit utilities are
 * covered too. The sorts never touch the data directly. They pass indices to callbacks that read
 * and swap a SortData through the object pointer, which also counts swaps. One sort test runs on a
 * thread with a 64 KiB stack, so deep recursion would crash it.
 */
#include "foundation/numerics/NxoFixed.h"
#include "foundation/numerics/NxoInterpolate.h"
#include "foundation/numerics/NxoQuantize.h"
#include "foundation/numerics/NxoScalar.h"
#include "foundation/numerics/NxoSort.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

TEST(NxoInterpolate, FindIntervalTable)
{
    const double xs[3] = {0, 1, 2};
    struct Case {
        double x;
        int index;
    } const cases[] = {{-1, 0}, {0, 0}, {0.5, 0}, {1, 1}, {1.5, 1}, {2, 1}, {2.5, 2}};
    // The index is that of the interval whose left end is at or below x, held to [0, n - 1]. x
    // below the table gives 0, the last point 2 belongs to interval 1, and beyond it gives 2.
    for (const Case& c : cases)
        EXPECT_EQ(nxoFindInterval(3, xs, c.x), c.index) << "x = " << c.x;
    // An empty table answers 0 without reading xs.
    EXPECT_EQ(nxoFindInterval(0, nullptr, 1.0), 0);
}

TEST(NxoInterpolate, LerpAndTableLookup)
{
    // The points (0, 10) and (2, 20) give 15 at x = 1.
    EXPECT_EQ(nxoLerp(0, 10, 2, 20, 1), 15);
    EXPECT_EQ(nxoLerp(1, 5, 1, 7, 3), 3); // degenerate interval answers x

    const double xs[3] = {0, 1, 3};
    const double ys[3] = {10, 20, 40};
    // Outside the table the end values are held: -5 gives 10 and 9 gives 40. Inside, 2 lies
    // halfway between (1, 20) and (3, 40), giving 30.
    EXPECT_EQ(nxoTableLookup(3, xs, ys, -5), 10);
    EXPECT_EQ(nxoTableLookup(3, xs, ys, 0.5), 15);
    EXPECT_EQ(nxoTableLookup(3, xs, ys, 2), 30);
    EXPECT_EQ(nxoTableLookup(3, xs, ys, 3), 40);
    EXPECT_EQ(nxoTableLookup(3, xs, ys, 9), 40);
    // With either table missing, the lookup returns x itself.
    EXPECT_EQ(nxoTableLookup(3, nullptr, ys, 0.25), 0.25);
    EXPECT_EQ(nxoTableLookup(3, xs, nullptr, 0.25), 0.25);
}

// Not a number is held at the first entry: nothing past the table is read
// (here a sentinel after the n entries would show).
TEST(NxoInterpolate, TableLookupHoldsNotANumberAtTheStart)
{
    const double xs[4] = {0, 1, 3, 1000};
    const double ys[4] = {10, 20, 40, -1000};
    EXPECT_EQ(nxoTableLookup(3, xs, ys, std::numeric_limits<double>::quiet_NaN()), 10);
    EXPECT_EQ(nxoTableLookup(3, xs, ys, -std::numeric_limits<double>::quiet_NaN()), 10);
}

TEST(NxoInterpolate, TableLookupSearchesLongTables)
{
    // A 65536-entry curve: every point beyond entry 32767 must come from its
    // own segment, not from an extrapolated one.
    const int n = 65536;
    std::vector<double> xs(n), ys(n);
    for (int i = 0; i < n; ++i) {
        xs[i] = i / double(n - 1);
        ys[i] = std::pow(xs[i], 2.2);
    }
    for (double x : {0.3, 0.5001, 0.75, 0.9, 0.99999}) {
        // Entries are spaced 1/65535 apart, and linear interpolation of x^2.2 between such close
        // points must stay within 1e-8.
        EXPECT_NEAR(nxoTableLookup(n, xs.data(), ys.data(), x), std::pow(x, 2.2), 1e-8) << x;
    }
}

TEST(NxoInterpolate, ShapingCurvesAreInverse)
{
    for (double base : {0.2, 4.0, 50.0}) {
        // Both curves fix 0 and 1, and nxoLogCurve undoes nxoExpCurve for bases below and above 1.
        EXPECT_NEAR(nxoExpCurve(0, base), 0, 1e-15);
        EXPECT_NEAR(nxoExpCurve(1, base), 1, 1e-15);
        for (double x : {0.1, 0.5, 0.9})
            EXPECT_NEAR(nxoLogCurve(nxoExpCurve(x, base), base), x, 1e-12) << "base " << base;
    }
    // A base at or very near 1 leaves x unchanged.
    EXPECT_EQ(nxoExpCurve(0.3, 1.0000001), 0.3);
    EXPECT_EQ(nxoLogCurve(0.3, 1.0), 0.3);
}

double cube(double x, void* offset)
{
    return x * x * x + *static_cast<double*>(offset);
}

TEST(NxoInterpolate, BisectInverse)
{
    double offset = 1.0;
    double x = 0;
    // Solves x^3 + 1 = 9 on [0, 4] with at most 100 halvings; the answer is 2.
    ASSERT_EQ(nxoBisectInverse(cube, 9.0, 0.0, 4.0, 100, &x, &offset), nxoNoErr);
    EXPECT_NEAR(x, 2.0, 1e-7);
    // A decreasing function always moves the upper end: it converges on lo.
    ASSERT_EQ(nxoBisectInverse([](double v, void*) { return -v; }, -3.0, 0.0, 4.0, 100, &x, nullptr), nxoNoErr);
    EXPECT_NEAR(x, 0.0, 1e-6);
    // A null function is rejected.
    EXPECT_EQ(nxoBisectInverse(nullptr, 0, 0, 1, 10, &x, nullptr), nxoErrBadArgument);
}

struct SortData {
    std::vector<int> values;
    int swaps = 0;
};

// Compares the values at two indices of the SortData passed as object, answering -1, 0 or 1.
std::int16_t compareValues(int a, int b, void* object, void*)
{
    const auto& v = static_cast<SortData*>(object)->values;
    return static_cast<std::int16_t>(v[a] < v[b] ? -1 : (v[a] > v[b] ? 1 : 0));
}

void swapValues(int a, int b, void* object, void*)
{
    auto* data = static_cast<SortData*>(object);
    std::swap(data->values[a], data->values[b]);
    ++data->swaps;
}

TEST(NxoSort, BothSortsOrderRandomDataWithDuplicates)
{
    std::mt19937 random(11);
    for (int size : {0, 1, 2, 3, 7, 31, 200}) {
        for (int range : {3, 1000}) {
            SortData data;
            std::uniform_int_distribution<int> value(0, range);
            for (int i = 0; i < size; ++i)
                data.values.push_back(value(random));
            std::vector<int> expected = data.values;
            std::sort(expected.begin(), expected.end());

            SortData quick = data;
            // Both sorts take inclusive bounds, so size 0 gives the range 0 to -1, which must
            // change nothing.
            nxoQuickSort(0, size - 1, compareValues, swapValues, &quick, nullptr);
            EXPECT_EQ(quick.values, expected) << "quick, size " << size;

            SortData bubble = data;
            nxoBubbleSort(0, size - 1, compareValues, swapValues, &bubble, nullptr);
            EXPECT_EQ(bubble.values, expected) << "bubble, size " << size;
        }
    }
}

TEST(NxoSort, QuickSortKeepsItsDepthOnOrganPipeInput)
{
    // Rising then falling: the middle pivot is the largest element each time,
    // which used to recurse once per element. On a 64 KiB stack that overflows
    // long before 10000 elements; a logarithmic depth does not.
    struct Job {
        SortData data;
        static void* run(void* self)
        {
            auto* job = static_cast<Job*>(self);
            const int last = int(job->data.values.size()) - 1;
            nxoQuickSort(0, last, compareValues, swapValues, &job->data, nullptr);
            return nullptr;
        }
    } job;
    const int size = 10000;
    // Rises from 0 to 4999, then falls from 5000 down to 1.
    for (int i = 0; i < size; ++i)
        job.data.values.push_back(i < size / 2 ? i : size - i);
    std::vector<int> expected = job.data.values;
    std::sort(expected.begin(), expected.end());

    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    // 64 KiB stack for the sorting thread.
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    // The sort writes into job on the other thread, and pthread_join orders those writes before
    // the comparison below.
    ASSERT_EQ(pthread_create(&thread, &attributes, &Job::run, &job), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    EXPECT_EQ(job.data.values, expected);
}

TEST(NxoSort, SortsOnlyTheGivenRange)
{
    SortData data{{9, 5, 4, 3, 0}};
    // Indices 1 to 3 are sorted in place, while elements 0 and 4 stay.
    nxoQuickSort(1, 3, compareValues, swapValues, &data, nullptr);
    EXPECT_EQ(data.values, (std::vector<int>{9, 3, 4, 5, 0}));
    SortData sorted{{1, 2, 3}};
    nxoBubbleSort(0, 2, compareValues, swapValues, &sorted, nullptr);
    // Already sorted input makes no swaps.
    EXPECT_EQ(sorted.swaps, 0);
}

TEST(NxoQuantize, TableOfCases)
{
    // 0.5 of [0, 1] is 32767.5 steps, which rounds to 32768; values outside the range clamp to 0
    // or 65535.
    EXPECT_EQ(nxoQuantize16(0.5, 0, 1), 32768);
    EXPECT_EQ(nxoQuantize16(2, 0, 1), 65535);
    EXPECT_EQ(nxoQuantize16(-1, 0, 1), 0);
    // 63.75 / 255 = 0.25, and 0.25 * 65535 = 16383.75, which rounds to 16384.
    EXPECT_EQ(nxoQuantize16(63.75, 0, 255), 16384);
    EXPECT_EQ(nxoQuantize8(0.5, 0, 1), 128);
    EXPECT_EQ(nxoQuantize8(1.5, 0, 1), 255);
    EXPECT_EQ(nxoQuantize32(1, 0, 1), 4294967295u);
    EXPECT_EQ(nxoQuantize32(-0.1, 0, 1), 0u);
    // NaN gives 0.
    EXPECT_EQ(nxoQuantize16(std::nan(""), 0, 1), 0);
    // An empty range gives a defined word, never an undefined conversion.
    EXPECT_EQ(nxoQuantize16(0.5, 1, 1), 0);
    EXPECT_EQ(nxoQuantize16(1.5, 1, 1), 65535);
    EXPECT_EQ(nxoQuantize16(1.0, 1, 1), 0);

    EXPECT_DOUBLE_EQ(nxoDequantize16(65535, -1, 1), 1);
    EXPECT_DOUBLE_EQ(nxoDequantize8(0, -1, 1), -1);
    EXPECT_DOUBLE_EQ(nxoDequantize32(4294967295u, 0, 2), 2);
    // Every tested 16-bit word survives a round trip through the range [-3, 7].
    for (int v : {0, 1, 12345, 65535})
        EXPECT_EQ(nxoQuantize16(nxoDequantize16(static_cast<std::uint16_t>(v), -3, 7), -3, 7), v);
}

std::uint32_t halves(std::uint32_t upper, std::uint32_t lower)
{
    // Builds a 32-bit word from two 16-bit halves, used to write fixed-point bit patterns.
    return (upper << 16) | lower;
}

TEST(NxoFixed, S15Fixed16)
{
    EXPECT_EQ(nxoDoubleToS15Fixed16(1.0), 65536);
    // -0.5 is -32768 in 16.16 steps, whose two's complement is 0xFFFF8000.
    EXPECT_EQ(static_cast<std::uint32_t>(nxoDoubleToS15Fixed16(-0.5)), halves(0xFFFF, 0x8000));
    EXPECT_EQ(nxoDoubleToS15Fixed16(0.0), 0);
    EXPECT_EQ(nxoS15Fixed16ToDouble(0), 0.0);
    EXPECT_EQ(nxoS15Fixed16ToDouble(65536), 1.0);
    EXPECT_EQ(nxoS15Fixed16ToDouble(static_cast<std::int32_t>(halves(0xFFFF, 0x8000))), -0.5);
    // A value just below an integer rounds up to it instead of carrying a
    // 65536 fraction.
    EXPECT_EQ(nxoDoubleToS15Fixed16(2.0 - 1e-7), 2 * 65536);
    // The D50 white of a profile header round-trips within one step.
    for (double x : {0.9642, 1.0, 0.8249, -1.25, 123.456})
        EXPECT_NEAR(nxoS15Fixed16ToDouble(nxoDoubleToS15Fixed16(x)), x, 0.5 / 65536) << x;
    // Overflow saturates at the largest and smallest 32-bit signed values.
    EXPECT_EQ(nxoDoubleToS15Fixed16(1e9), static_cast<std::int32_t>(halves(0x7FFF, 0xFFFF)));
    EXPECT_EQ(static_cast<std::uint32_t>(nxoDoubleToS15Fixed16(-1e9)), halves(0x8000, 0));
}

TEST(NxoFixed, UnsignedEncodersUseTheStepsDecodersRead)
{
    // Gamma 1.8 in a one-entry curve must read back as 1.8 (to the step).
    const std::uint16_t gamma = nxoDoubleToU8Fixed8(1.8);
    // 1.8 * 256 = 460.8 rounds to 461, which is 0x01CD.
    EXPECT_EQ(gamma, 0x01CD);
    EXPECT_NEAR(nxoU8Fixed8ToDouble(gamma), 1.8, 0.5 / 256);
    // 1.75 * 256 = 448 = 0x01C0 exactly.
    EXPECT_EQ(nxoDoubleToU8Fixed8(1.75), 0x01C0);
    EXPECT_EQ(nxoU8Fixed8ToDouble(0x01C0), 1.75);
    EXPECT_EQ(nxoU8Fixed8ToDouble(0x0100), 1.0);
    // Negative values clamp to 0, and values past the top step clamp to 0xFFFF.
    EXPECT_EQ(nxoDoubleToU8Fixed8(-2.0), 0);
    EXPECT_EQ(nxoDoubleToU8Fixed8(255.999), 0xFFFF);
    EXPECT_EQ(nxoDoubleToU8Fixed8(300.0), 0xFFFF);

    EXPECT_EQ(nxoDoubleToU16Fixed16(2.2), 144179u); // 2.2 * 65536 = 144179.2
    EXPECT_NEAR(nxoU16Fixed16ToDouble(nxoDoubleToU16Fixed16(2.2)), 2.2, 0.5 / 65536);
    // A value just below 1 rounds to the whole step 65536.
    EXPECT_EQ(nxoDoubleToU16Fixed16(1.0 - 1e-7), 65536u);
    EXPECT_EQ(nxoDoubleToU16Fixed16(-1.0), 0u);
    // Integer part 0xFFFF with no fraction reads back as 65535.
    EXPECT_EQ(nxoU16Fixed16ToDouble(halves(0xFFFF, 0)), 65535.0);
}

TEST(NxoFixed, RatioAndSignMagnitude)
{
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 0;
    // 1.0 in 16.16 gives the ratio 65535 / 65535.
    nxoS15Fixed16ToRatio(65536, &numerator, &denominator);
    EXPECT_EQ(numerator, 65535u);
    EXPECT_EQ(denominator, 65535u);
    // Integer part 2 and fraction 5 give the numerator 2 * 65535 + 5; a null denominator pointer
    // is accepted.
    nxoS15Fixed16ToRatio(static_cast<std::int32_t>(halves(2, 5)), &numerator, nullptr);
    EXPECT_EQ(numerator, 2u * 65535u + 5u);

    // Whole steps of 16777215 plus the low 24 bits as a fraction of it.
    EXPECT_DOUBLE_EQ(nxoSignMagnitude24ToDouble(0x800000), 8388608.0 / 16777215.0);
    EXPECT_DOUBLE_EQ(nxoSignMagnitude24ToDouble(-0x800000), -8388608.0 / 16777215.0);
    // 16777215 is one whole step plus a full fraction of 16777215 / 16777215, giving 2.
    EXPECT_DOUBLE_EQ(nxoSignMagnitude24ToDouble(16777215), 2.0);
    EXPECT_EQ(nxoSignMagnitude24ToDouble(0), 0.0);
}

TEST(NxoScalar, Helpers)
{
    double a = 1;
    double two = 2;
    EXPECT_EQ(nxoMaxDouble(&a, &two), 2);
    EXPECT_EQ(nxoMinDouble(&a, &two), 1);
    double negativeZero = -0.0;
    double zero = 0.0;
    EXPECT_TRUE(std::signbit(nxoMaxDouble(&negativeZero, &zero))); // first one on a tie
    std::int32_t i = 3;
    std::int32_t j = 5;
    EXPECT_EQ(nxoMaxInt(&i, &j), 5);
    nxoSwapInt(&i, &j);
    EXPECT_EQ(i, 5);
    nxoSwapDouble(&a, &two);
    EXPECT_EQ(a, 2);
    std::int16_t s = 1;
    std::int16_t t = -1;
    nxoSwapShort(&s, &t);
    EXPECT_EQ(s, -1);
    double minusThree = -3;
    EXPECT_EQ(nxoAbs(&minusThree), 3);
    EXPECT_EQ(nxoSquare(-3), 9);
    EXPECT_FALSE(nxoIsFinite(INFINITY));
    EXPECT_FALSE(nxoIsNotNaN(NAN));
    // 5e-7 counts as nearly equal and 2e-6 does not, so the default tolerance lies between them.
    EXPECT_TRUE(nxoNearlyEqual(1.0, 1.0 + 5e-7));
    EXPECT_FALSE(nxoNearlyEqual(1.0, 1.0 + 2e-6));
    EXPECT_TRUE(nxoNearlyEqualTol(1.0, 1.1, 0.2));

    std::uint8_t bytes[2] = {0, 0};
    // Bit 0 is the most significant bit of byte 0, and bit 9 is the second most significant of
    // byte 1, hence 0x80 and 0x40.
    nxoSetBit(bytes, 0, true);
    nxoSetBit(bytes, 9, true);
    EXPECT_EQ(bytes[0], 0x80);
    EXPECT_EQ(bytes[1], 0x40);
    EXPECT_TRUE(nxoTestBit(bytes, 9));
    nxoSetBit(bytes, 9, false);
    EXPECT_FALSE(nxoTestBit(bytes, 9));
}

} // namespace
