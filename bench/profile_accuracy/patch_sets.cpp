/*
 * Builds the three RGB patch sets the accuracy benchmark feeds to the engine: a regular cube grid,
 * a greedy farthest-point pick from a seeded random pool, and primary and grey ramps topped up
 * with seeded random colours. Each function stands alone, keeps no state and returns device values
 * 0..255.
 */
#include "patch_sets.h"

#include <algorithm>
#include <limits>
#include <random>

namespace profile_accuracy {

std::vector<Rgb> uniformGrid(int levels)
{
    std::vector<Rgb> out;
    // Rounds 255·k/(levels−1) to the nearest integer, so the end points land on 0 and 255; with 6
    // levels, k=1 gives (255+2)/5 = 51 and k=5 gives 255. Levels must be at least 2.
    auto level = [levels](int k) { return (255 * k + (levels - 1) / 2) / (levels - 1); };
    // Blue varies fastest and red slowest, giving levels³ patches (216 for 6).
    for (int r = 0; r < levels; ++r)
        for (int g = 0; g < levels; ++g)
            for (int b = 0; b < levels; ++b)
                out.push_back({level(r), level(g), level(b)});
    return out;
}

std::vector<Rgb> spaceFilling(int count, unsigned seed)
{
    std::vector<Rgb> out{{255, 255, 255}, {0, 0, 0}};
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(0, 255);
    // Candidates are 20 times the wanted count; a count of 2 or less returns just white and black.
    std::vector<Rgb> pool(static_cast<std::size_t>(count) * 20);
    for (Rgb& c : pool)
        c = {level(random), level(random), level(random)};
    // Distance of each pool colour to the nearest chosen one.
    std::vector<double> nearest(pool.size(), std::numeric_limits<double>::infinity());
    auto distance = [](const Rgb& a, const Rgb& b) {
        double d = 0;
        for (int c = 0; c < 3; ++c)
            d += double(a[c] - b[c]) * (a[c] - b[c]);
        return d;
    };
    // Seeds every candidate's distance with white and black, so the first pick is the colour
    // farthest from both.
    for (const Rgb& chosen : out)
        for (std::size_t i = 0; i < pool.size(); ++i)
            nearest[i] = std::min(nearest[i], distance(pool[i], chosen));
    // Each step takes the candidate whose squared distance to its nearest chosen colour is largest
    // (the first one on a tie), then lowers all distances by the new pick.
    while (static_cast<int>(out.size()) < count) {
        const std::size_t best = std::max_element(nearest.begin(), nearest.end()) - nearest.begin();
        out.push_back(pool[best]);
        for (std::size_t i = 0; i < pool.size(); ++i)
            nearest[i] = std::min(nearest[i], distance(pool[i], pool[best]));
    }
    return out;
}

std::vector<Rgb> rampsAndRandom(int count, int steps, unsigned seed)
{
    std::vector<Rgb> out{{255, 255, 255}, {0, 0, 0}};
    for (int k = 1; k <= steps; ++k) {
        // Rounds 255·k/steps; with 32 steps, k=1 gives (255+16)/32 = 8 and k=32 gives 255.
        const int v = (255 * k + steps / 2) / steps;
        for (const Rgb& c : {Rgb{v, 0, 0}, Rgb{0, v, 0}, Rgb{0, 0, v}, Rgb{v, v, v}})
            out.push_back(c);
    }
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> level(0, 255);
    // The 2 + 4·steps ramp colours stay even when they already exceed count.
    while (static_cast<int>(out.size()) < count)
        out.push_back({level(random), level(random), level(random)});
    return out;
}

} // namespace profile_accuracy
