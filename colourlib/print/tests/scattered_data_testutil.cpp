/*
 * Builds the inputs and oracles of the scattered-data tests: seeded uniform or full-grid point
 * sets and colour data sets made from them, the simplices of a triangulation read off its facet
 * list, and qhull's hull vertices and Delaunay simplices parsed from the text its programs print.
 * Simplices are sorted index vectors held in a set, so the library's and qhull's triangulations
 * compare as plain sets. simplexVolume, circumsphere and decompositionFault check a decomposition
 * without qhull. The qhull readers return an empty set when the program cannot run, exits
 * non-zero, or prints a count its own list does not match.
 */
#include "scattered_data_testutil.h"

#include "colour/NxoSignatures.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>

// A failed creation, or any point that cannot be set, gives null; the partly filled set is then
// freed by its deleter when it goes out of scope.
ChartPtr makeSet(NxoSignature signature, const Points& points)
{
    ChartPtr set(nxoCreateChartData(signature, static_cast<int>(points.size()), 0));
    for (std::size_t i = 0; set && i < points.size(); ++i) {
        std::vector<double> values(points[i]);
        // Short points are padded with zeros to nxoMaxChannels values, so setValuesAny always has
        // that many to read; longer points keep all of theirs.
        values.resize(std::max<std::size_t>(values.size(), nxoMaxChannels));
        if (set->setValuesAny(static_cast<std::int16_t>(i), values.data()) != nxoNoErr)
            return nullptr;
    }
    return set;
}

// One generator fills the points in order, channel by channel, so the same seed, n and count
// always give the same points.
Points randomPoints(int n, int count, unsigned seed, double lo, double hi)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(lo, hi);
    Points points(count, std::vector<double>(n));
    for (auto& p : points)
        for (double& v : p)
            v = value(random);
    return points;
}

// Counts in base steps with one digit per channel, so steps must be at least 2 for the spacing.
// For example, n = 2 and steps = 3 with the defaults give (0,0), (0,50), (0,100), (50,0), and so
// on up to (100,100).
Points gridPoints(int n, int steps, double lo, double hi)
{
    Points points;
    std::vector<int> index(n, 0);
    for (;;) {
        std::vector<double> p(n);
        for (int c = 0; c < n; ++c)
            p[c] = lo + (hi - lo) * index[c] / (steps - 1);
        points.push_back(p);
        int c = n - 1;
        // The last digit is increased, and each digit that reaches steps wraps to 0 and carries
        // left; a carry out of channel 0 means every combination has been emitted.
        while (c >= 0 && ++index[c] == steps)
            index[c--] = 0;
        if (c < 0)
            return points;
    }
}

// A facet's dimension vertices plus the vertex opposite one of its sides form a simplex. A
// negative opposite marks a side with no simplex beyond it. Sorting before insertion keeps a
// simplex reached from several facets only once.
Simplices simplicesOf(const NxoTriangulation* t)
{
    Simplices out;
    for (const NxoFacet* f = t->facets; f; f = f->next)
        for (const NxoFacetSide& side : f->sides)
            if (side.opposite >= 0) {
                std::vector<int> s(f->vertices, f->vertices + t->dimension);
                s.push_back(side.opposite);
                std::sort(s.begin(), s.end());
                out.insert(s);
            }
    return out;
}

namespace {

// The output of a qhull program given the points on its input; false when
// it cannot be run or fails.
bool runQhull(const std::string& program, const Points& points, std::string* text)
{
    const std::string input = testing::TempDir() + "/qhull_input.txt";
    {
        // qhull's input format is the dimension, the point count, and then one point per line.
        // Seventeen significant digits let the doubles be read back exactly. points must not be
        // empty, and the inner scope closes the file before qhull reads it.
        std::ofstream file(input);
        file.precision(17);
        file << points[0].size() << "\n" << points.size() << "\n";
        for (const auto& p : points) {
            for (double v : p)
                file << v << " ";
            file << "\n";
        }
    }
    // The shell feeds the file to the program's standard input, and all of its standard output is
    // appended until fread returns 0; success needs a zero exit status.
    FILE* pipe = popen((program + " < " + input).c_str(), "r");
    if (!pipe)
        return false;
    char buffer[4096];
    while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe))
        text->append(buffer, got);
    return pclose(pipe) == 0;
}

} // namespace

std::set<int> qhullHullVertices(const Points& points)
{
    std::string text;
    std::set<int> out;
    // "Fx" prints the number of extreme points followed by their indices; a parsed set of another
    // size clears the result, so truncated or repeated output reads as failure.
    if (!runQhull("qconvex Fx", points, &text))
        return out;
    std::istringstream numbers(text);
    std::size_t count = 0;
    int index = 0;
    numbers >> count;
    while (numbers >> index)
        out.insert(index);
    if (out.size() != count)
        out.clear();
    return out;
}

Simplices qhullDelaunay(const Points& points)
{
    Simplices out;
    std::string text;
    // "i" prints the number of simplices, then one line of vertex indices per simplex; "Qt"
    // triangulates any non-simplicial regions.
    if (!runQhull("qdelaunay Qt i", points, &text))
        return out;
    std::istringstream lines(text);
    std::size_t count = 0;
    lines >> count;
    std::string line;
    // Consumes the rest of the count line, so the loop starts at the first simplex.
    std::getline(lines, line);
    while (std::getline(lines, line)) {
        std::istringstream row(line);
        std::vector<int> s;
        int v = 0;
        while (row >> v)
            s.push_back(v);
        std::sort(s.begin(), s.end());
        out.insert(s);
    }
    if (out.size() != count)
        out.clear();
    return out;
}

// Each coverage goes through the gain t + 0.15 t (1 - t). Each band's reflectance is a product of
// one main absorption and smaller side absorptions. The bands then mix to XYZ, which becomes Lab
// against a white of (0.96, 1, 0.83). For example, cmy = (0, 0, 0) gives r = g = b = 1, XYZ
// exactly equal to that white, and Lab (100, 0, 0).
std::vector<double> printerLab(const std::vector<double>& cmy)
{
    const double c = cmy[0] / 100, m = cmy[1] / 100, y = cmy[2] / 100;
    // Band reflectances (red, green, blue) with dot gain.
    const auto gain = [](double t) { return t + 0.15 * t * (1 - t); };
    const double r = (1 - 0.88 * gain(c)) * (1 - 0.08 * gain(m));
    const double g = (1 - 0.85 * gain(m)) * (1 - 0.12 * gain(c)) * (1 - 0.05 * gain(y));
    const double b = (1 - 0.9 * gain(y)) * (1 - 0.1 * gain(m));
    const double X = 0.45 * r + 0.35 * g + 0.16 * b;
    const double Y = 0.22 * r + 0.7 * g + 0.08 * b;
    const double Z = 0.02 * r + 0.12 * g + 0.69 * b;
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    const double fy = f(Y), fx = f(X / 0.96), fz = f(Z / 0.83);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// The absolute determinant of the n edge vectors from the first vertex, divided by n!. For
// example, the triangle (0,0), (1,0), (0,1) gives 1 / 2 = 0.5. The simplex must hold n + 1
// indices.
double simplexVolume(const Points& points, const std::vector<int>& simplex)
{
    const int n = static_cast<int>(points[0].size());
    Eigen::MatrixXd m(n, n);
    for (int i = 0; i < n; ++i)
        for (int c = 0; c < n; ++c)
            m(i, c) = points[simplex[i + 1]][c] - points[simplex[0]][c];
    double factorial = 1;
    for (int i = 2; i <= n; ++i)
        factorial *= i;
    return std::fabs(m.determinant()) / factorial;
}

// Subtracting |x - p0|^2 = |x - pi|^2 pairwise gives the linear rows 2 (pi - p0) . x = |pi|^2 -
// |p0|^2, which full-pivot LU solves. The squared radius is then measured from the centre to the
// first vertex.
void circumsphere(const Points& points, const std::vector<int>& simplex, std::vector<double>* centre, double* radiusSq)
{
    const int n = static_cast<int>(points[0].size());
    Eigen::MatrixXd a(n, n);
    Eigen::VectorXd b(n);
    const auto& p0 = points[simplex[0]];
    for (int i = 0; i < n; ++i) {
        const auto& p = points[simplex[i + 1]];
        double sq = 0;
        for (int c = 0; c < n; ++c) {
            a(i, c) = 2 * (p[c] - p0[c]);
            sq += p[c] * p[c] - p0[c] * p0[c];
        }
        b(i) = sq;
    }
    const Eigen::VectorXd x = a.fullPivLu().solve(b);
    centre->assign(x.data(), x.data() + n);
    *radiusSq = 0;
    for (int c = 0; c < n; ++c)
        *radiusSq += (x(c) - p0[c]) * (x(c) - p0[c]);
}

std::string decompositionFault(const Points& points, const Simplices& simplices, double hullVolume)
{
    // Keys are each simplex's facets, that is, the simplex minus one vertex. These match across
    // simplices only because the simplices are sorted, so the facets built from them stay sorted.
    std::map<std::vector<int>, int> facets;
    double total = 0;
    for (const auto& s : simplices) {
        const double v = simplexVolume(points, s);
        // The threshold is a billionth of the hull's mean volume per simplex; the negated
        // comparison also treats a NaN volume as flat.
        if (!(v > 1e-9 * hullVolume / simplices.size()))
            return "a flat simplex";
        total += v;
        for (std::size_t leave = 0; leave < s.size(); ++leave) {
            std::vector<int> f;
            for (std::size_t i = 0; i < s.size(); ++i)
                if (i != leave)
                    f.push_back(s[i]);
            if (++facets[f] > 2)
                return "a facet of three simplices";
        }
    }
    // Only after every simplex passes are the summed volumes compared, again to a billionth of the
    // hull volume; an empty set sums to 0.
    if (std::fabs(total - hullVolume) > 1e-9 * hullVolume)
        return "volumes add up to " + std::to_string(total) + ", not " + std::to_string(hullVolume);
    return "";
}
