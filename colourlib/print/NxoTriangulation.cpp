// The decomposition's build: facets with their planes and spheres, the seed
// simplex, Delaunay and hull insertion, and the boundary links at the end.
//
// Delaunay insertion finds the cavity of a patch (every simplex whose
// circumsphere holds it, and every boundary facet it lies beyond) by a walk
// to a simplex of the cavity and a search over the cavity's neighbours,
// instead of testing every facet: the cavity is connected, so both find the
// same facets. Two rules keep the cavity star-shaped around the patch when
// points are co-spherical (grids): a facet of the cavity's border that does
// not separate the patch from the cavity's side by more than 1.2e-6 takes
// the simplex behind it into the cavity, and a boundary facet whose plane
// holds the patch is removed with the simplex behind it.
#include "print/NxoTriangulation.h"

#include "foundation/NxoMemory.h"
#include "foundation/numerics/NxoCircumcenter.h"
#include "foundation/numerics/NxoMatrix.h"
#include "foundation/numerics/NxoNumericConstants.h"
#include "foundation/numerics/NxoProjection.h"
#include "foundation/numerics/NxoVector.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr int maxN = nxoTriangulationMaxChannels;
constexpr double eps = nxoZeroThreshold;
constexpr double duplicateDistSq = nxoZeroThreshold;
constexpr int positive = 0;
constexpr int negative = 1;

const double* pointOf(const NxoTriangulation* t, int patch)
{
    return t->points + static_cast<std::size_t>(patch) * t->dimension;
}

bool isOpen(const NxoFacet* f, int side)
{
    return f->sides[side].opposite < 0;
}

int positionOf(const NxoFacet* f, int vertex)
{
    for (int k = 0; k < f->dimension; ++k)
        if (f->vertices[k] == vertex)
            return k;
    return -1;
}

// The side of g that holds the simplex whose remaining vertex is v.
int sideWithOpposite(const NxoFacet* g, int v)
{
    return g->sides[positive].opposite == v ? positive : negative;
}

// True when the point lies strictly on the given side of the facet's plane.
bool strictlyOn(double d, int side)
{
    return side == positive ? d > eps : d < -eps;
}

// ---- facets ----

NxoFacet* takeFacet(NxoTriangulation* t)
{
    if (t->poolCount > 0)
        return t->pool[--t->poolCount];
    return static_cast<NxoFacet*>(nxoAllocPtr(sizeof(NxoFacet)));
}

void unlinkFacet(NxoTriangulation* t, NxoFacet* f)
{
    if (f->previous)
        f->previous->next = f->next;
    else
        t->facets = f->next;
    if (f->next)
        f->next->previous = f->previous;
    f->next = f->previous = nullptr;
    if (t->cursor == f)
        t->cursor = nullptr;
}

void retireFacet(NxoTriangulation* t, NxoFacet* f)
{
    if (t->poolCount < nxoFacetPoolCapacity)
        t->pool[t->poolCount++] = f;
    else
        nxoFreePtr(f);
}

void pushFront(NxoTriangulation* t, NxoFacet* f)
{
    f->previous = nullptr;
    f->next = t->facets;
    if (t->facets)
        t->facets->previous = f;
    t->facets = f;
}

// The plane through the facet's points: the first row of the matrix starts
// at zero and gets 1.0 in entries 0, 1, ... until the matrix (the other rows
// p_i - p_0) inverts; the normal is the inverse's first column.
NxoErr setPlane(const NxoTriangulation* t, NxoFacet* f)
{
    const int n = t->dimension;
    double m[maxN * maxN];
    const double* p0 = pointOf(t, f->vertices[0]);
    for (int j = 0; j < n; ++j)
        m[j] = 0.0;
    for (int i = 1; i < n; ++i)
        nxoVecSub(n, pointOf(t, f->vertices[i]), p0, m + i * n);
    NxoErr err = nxoErrSingularMatrix;
    double inv[maxN * maxN];
    for (int j = 0; j < n && err != nxoNoErr; ++j) {
        m[j] = 1.0;
        err = nxoMatInvert(n, m, inv);
    }
    if (err != nxoNoErr)
        return err;
    for (int i = 0; i < n; ++i)
        f->normal[i] = inv[i * n];
    const double length = nxoVecNorm(n, f->normal);
    if (!(length > 0.0) || !std::isfinite(length))
        return nxoErrSingularMatrix;
    nxoVecScale(n, f->normal, 1.0 / length, f->normal);
    f->offset = nxoVecDot(n, f->normal, p0);
    return nxoNoErr;
}

// Both sides open with no sphere, vertices sorted, plane set.
NxoErr setUpFacet(const NxoTriangulation* t, NxoFacet* f, const std::int16_t* vertices)
{
    const int n = t->dimension;
    f->dimension = static_cast<std::int16_t>(n);
    std::memcpy(f->vertices, vertices, sizeof(std::int16_t) * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (f->vertices[j] < f->vertices[i]) {
                const std::int16_t v = f->vertices[i];
                f->vertices[i] = f->vertices[j];
                f->vertices[j] = v;
            }
    for (NxoFacetSide& side : f->sides) {
        side.opposite = -1;
        side.radiusSq = nxoInfinity;
        for (NxoFacet*& neighbour : side.neighbours)
            neighbour = nullptr;
    }
    f->marks[0] = f->marks[1] = 0;
    f->next = f->previous = nullptr;
    return setPlane(t, f);
}

// The circumsphere of k points given by patch index, its squared radius
// measured to the first.
NxoErr sphereOf(const NxoTriangulation* t, int k, const std::int16_t* patches, double* centre, double* radiusSq)
{
    const int n = t->dimension;
    double points[(maxN + 1) * maxN];
    for (int i = 0; i < k; ++i)
        nxoVecCopy(n, pointOf(t, patches[i]), points + i * n);
    const NxoErr err = nxoCircumcenter(n, k, points, centre);
    if (err != nxoNoErr)
        return err;
    *radiusSq = nxoVecDistSq(n, centre, points);
    return std::isfinite(*radiusSq) ? nxoNoErr : nxoErrSingularMatrix;
}

// Positions of the vertex each of two facets (sharing n - 1 vertices) has
// that the other lacks, from the sorted lists.
void missingPositions(const NxoFacet* a, const NxoFacet* b, int* inA, int* inB)
{
    const int n = a->dimension;
    int i = 0, j = 0;
    *inA = n - 1;
    *inB = n - 1;
    bool foundA = false, foundB = false;
    while (i < n && j < n) {
        if (a->vertices[i] == b->vertices[j]) {
            ++i;
            ++j;
        } else if (a->vertices[i] < b->vertices[j]) {
            if (!foundA)
                *inA = i;
            foundA = true;
            ++i;
        } else {
            if (!foundB)
                *inB = j;
            foundB = true;
            ++j;
        }
    }
}

void setSide(const NxoTriangulation* t, NxoFacet* f, int side, int opposite, const double* centre, double radiusSq)
{
    NxoFacetSide& s = f->sides[side];
    s.opposite = static_cast<std::int16_t>(opposite);
    nxoVecCopy(t->dimension, centre, s.centre);
    s.radiusSq = radiusSq;
}

// Links the n + 1 facets of one simplex with its sphere.
void linkSimplex(const NxoTriangulation* t, NxoFacet* const* facets, const double* centre, double radiusSq)
{
    const int n = t->dimension;
    for (int i = 0; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            NxoFacet* a = facets[i];
            NxoFacet* b = facets[j];
            int inA = 0, inB = 0;
            missingPositions(a, b, &inA, &inB);
            const int extraB = b->vertices[inB];
            const int sideA = nxoFacetSignedDistance(a, pointOf(t, extraB)) > 0.0 ? positive : negative;
            setSide(t, a, sideA, extraB, centre, radiusSq);
            a->sides[sideA].neighbours[inA] = b;
            const int extraA = a->vertices[inA];
            const int sideB = nxoFacetSignedDistance(b, pointOf(t, extraA)) > 0.0 ? positive : negative;
            setSide(t, b, sideB, extraA, centre, radiusSq);
            b->sides[sideB].neighbours[inB] = a;
        }
}

// Open addressing over facets keyed by their sorted vertex lists; the new
// facets of one insertion, or the ridges of the boundary at the end.
class FacetTable {
public:
    void reset(std::size_t expected)
    {
        std::size_t size = 64;
        while (size < 2 * expected)
            size *= 2;
        if (slots_.size() < size) {
            slots_.assign(size, Slot{});
        } else {
            for (std::size_t used : used_)
                slots_[used] = Slot{};
        }
        used_.clear();
    }

    // The entry of the key (n values): its stored facet or null, and where
    // to store one.
    struct Slot {
        std::int16_t key[maxN];
        int keyLength = -1;
        NxoFacet* facet = nullptr;
        int position = 0;
    };

    Slot& find(const std::int16_t* key, int n)
    {
        if (2 * (used_.size() + 1) > slots_.size())
            grow();
        std::size_t h = 1469598103934665603ull;
        for (int i = 0; i < n; ++i)
            h = (h ^ static_cast<std::uint16_t>(key[i])) * 1099511628211ull;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.keyLength < 0) {
                s.keyLength = n;
                std::memcpy(s.key, key, sizeof(std::int16_t) * static_cast<std::size_t>(n));
                used_.push_back(i);
                return s;
            }
            if (s.keyLength == n && std::memcmp(s.key, key, sizeof(std::int16_t) * static_cast<std::size_t>(n)) == 0)
                return s;
        }
    }

private:
    void grow()
    {
        std::vector<Slot> old;
        old.swap(slots_);
        std::vector<std::size_t> oldUsed;
        oldUsed.swap(used_);
        slots_.assign(old.size() * 2, Slot{});
        for (std::size_t i : oldUsed) {
            Slot& s = find(old[i].key, old[i].keyLength);
            s.facet = old[i].facet;
            s.position = old[i].position;
        }
    }

    std::vector<Slot> slots_;
    std::vector<std::size_t> used_;
};

// A simplex of the cavity: a facet and the side it lies on.
struct SideRef {
    NxoFacet* facet;
    int side;
};

class Builder {
public:
    explicit Builder(NxoTriangulation* t)
        : t_(t)
        , n_(t->dimension)
    {
    }

    NxoErr build(int mode);

private:
    NxoErr chooseSeed(int mode, std::int16_t* seed);
    NxoErr makeSeedSimplex(const std::int16_t* seed);
    NxoErr insertDelaunay(int p);
    NxoErr insertHull(int p);
    NxoErr newSimplex(NxoFacet* f, int p);
    NxoErr finish();

    bool walk(const double* x, SideRef* found);
    bool scanForCavity(const double* x, SideRef* found);
    bool insideSide(NxoFacet* f, int side, const double* x, double d) const;
    bool isDuplicate(const NxoFacet* f, int side, const double* x) const;
    void mark(NxoFacet* f, int side);
    void growCavity(const double* x);
    NxoFacet* boundaryNeighbour(NxoFacet* f, int k) const;

    NxoTriangulation* t_;
    int n_;
    NxoFacet* hint_ = nullptr;
    std::vector<SideRef> stack_;
    std::vector<NxoFacet*> touched_;
    std::vector<NxoFacet*> created_;
    std::vector<SideRef> borders_;
    std::vector<NxoFacet*> removed_;
    FacetTable table_;
};

bool Builder::insideSide(NxoFacet* f, int side, const double* x, double d) const
{
    if (isOpen(f, side))
        return strictlyOn(d, side);
    return nxoVecDistSq(n_, x, f->sides[side].centre) < f->sides[side].radiusSq;
}

void Builder::mark(NxoFacet* f, int side)
{
    if (f->marks[side] == t_->mark)
        return;
    if (f->marks[1 - side] != t_->mark)
        touched_.push_back(f);
    f->marks[side] = t_->mark;
    stack_.push_back({f, side});
}

// The boundary facet that shares every vertex of f but the k-th, found by
// turning about that ridge through the simplices behind f.
NxoFacet* Builder::boundaryNeighbour(NxoFacet* f, int k) const
{
    const int open = isOpen(f, positive) ? positive : negative;
    NxoFacet* current = f;
    int side = 1 - open;
    int leftOut = f->vertices[k];
    for (int turns = 0; turns < 4096; ++turns) {
        if (isOpen(current, side))
            return nullptr;
        const int position = positionOf(current, leftOut);
        if (position < 0)
            return nullptr;
        NxoFacet* g = current->sides[side].neighbours[position];
        if (!g)
            return nullptr;
        const int next = current->sides[side].opposite;
        const int from = sideWithOpposite(g, leftOut);
        const int beyond = 1 - from;
        if (isOpen(g, beyond))
            return g;
        current = g;
        side = beyond;
        leftOut = next;
    }
    return nullptr;
}

// Walks from the last new facet towards x, crossing the facet x lies
// farthest beyond: a simplex holding x (within 1.2e-6), or a boundary facet
// x lies beyond. False when the walk does not settle.
bool Builder::walk(const double* x, SideRef* found)
{
    NxoFacet* f = hint_ ? hint_ : t_->facets;
    if (!f)
        return false;
    const double d0 = nxoFacetSignedDistance(f, x);
    int side = d0 > eps || (std::fabs(d0) <= eps && !isOpen(f, positive)) ? positive : negative;
    const int limit = 1000 + 4 * static_cast<int>(t_->pointCount);
    for (int step = 0; step < limit; ++step) {
        if (isOpen(f, side)) {
            *found = {f, side};
            return true;
        }
        NxoFacet* best = nullptr;
        int bestK = 0;
        double bestOut = eps;
        for (int k = 0; k < n_; ++k) {
            NxoFacet* g = f->sides[side].neighbours[k];
            if (!g)
                return false;
            const int towards = sideWithOpposite(g, f->vertices[k]);
            const double d = nxoFacetSignedDistance(g, x);
            const double out = towards == positive ? -d : d;
            if (out > bestOut) {
                bestOut = out;
                best = g;
                bestK = k;
            }
        }
        if (!best) {
            *found = {f, side};
            return true;
        }
        // Cross best into the simplex or outside beyond it.
        side = 1 - sideWithOpposite(best, f->vertices[bestK]);
        f = best;
    }
    return false;
}

// The literal search: the first facet with a side that holds x.
bool Builder::scanForCavity(const double* x, SideRef* found)
{
    for (NxoFacet* f = t_->facets; f; f = f->next) {
        const double d = nxoFacetSignedDistance(f, x);
        for (int side : {positive, negative})
            if (insideSide(f, side, x, d)) {
                *found = {f, side};
                return true;
            }
    }
    return false;
}

bool Builder::isDuplicate(const NxoFacet* f, int side, const double* x) const
{
    for (int k = 0; k < n_; ++k)
        if (nxoVecDistSq(n_, x, pointOf(t_, f->vertices[k])) < duplicateDistSq)
            return true;
    const int opposite = f->sides[side].opposite;
    const int behind = f->sides[1 - side].opposite;
    for (int v : {opposite, behind})
        if (v >= 0 && nxoVecDistSq(n_, x, pointOf(t_, v)) < duplicateDistSq)
            return true;
    return false;
}

// Marks every simplex of the cavity reachable from those on the stack.
void Builder::growCavity(const double* x)
{
    for (;;) {
        while (!stack_.empty()) {
            const SideRef s = stack_.back();
            stack_.pop_back();
            NxoFacet* f = s.facet;
            if (isOpen(f, s.side)) {
                // The outside beyond a boundary facet: the simplex behind it
                // and the neighbouring boundary facets.
                const int behind = 1 - s.side;
                if (f->marks[behind] != t_->mark && insideSide(f, behind, x, nxoFacetSignedDistance(f, x)))
                    mark(f, behind);
                for (int k = 0; k < n_; ++k) {
                    NxoFacet* h = boundaryNeighbour(f, k);
                    if (!h)
                        continue;
                    const int open = isOpen(h, positive) ? positive : negative;
                    if (h->marks[open] != t_->mark && insideSide(h, open, x, nxoFacetSignedDistance(h, x)))
                        mark(h, open);
                }
                continue;
            }
            // A simplex: every facet's side towards it belongs to the cavity;
            // the simplex or outside beyond each facet is tested.
            NxoFacet* members[maxN + 1];
            int sides[maxN + 1];
            members[0] = f;
            sides[0] = s.side;
            for (int k = 0; k < n_; ++k) {
                NxoFacet* g = f->sides[s.side].neighbours[k];
                members[k + 1] = g;
                sides[k + 1] = g ? sideWithOpposite(g, f->vertices[k]) : 0;
            }
            for (int i = 0; i <= n_; ++i) {
                NxoFacet* g = members[i];
                if (!g)
                    continue;
                mark(g, sides[i]);
                const int other = 1 - sides[i];
                if (g->marks[other] != t_->mark && insideSide(g, other, x, nxoFacetSignedDistance(g, x)))
                    mark(g, other);
            }
        }
        // A border facet that does not separate x from the cavity by more
        // than 1.2e-6 brings the simplex behind it in.
        bool grown = false;
        for (std::size_t i = 0; i < touched_.size(); ++i) {
            NxoFacet* g = touched_[i];
            const bool pos = g->marks[positive] == t_->mark;
            const bool neg = g->marks[negative] == t_->mark;
            if (pos == neg)
                continue;
            const int in = pos ? positive : negative;
            const int out = 1 - in;
            if (!isOpen(g, out) && !strictlyOn(nxoFacetSignedDistance(g, x), in)) {
                mark(g, out);
                grown = true;
            }
        }
        if (!grown)
            return;
    }
}

NxoErr Builder::insertDelaunay(int p)
{
    const double* x = pointOf(t_, p);
    SideRef start{};
    if (!walk(x, &start) && !scanForCavity(x, &start))
        return nxoNoErr;
    if (isDuplicate(start.facet, start.side, x))
        return nxoNoErr;
    // Beyond the hull only a facet x lies beyond by more than 1.2e-6 opens
    // the cavity; else the simplex behind the facet holds x.
    if (isOpen(start.facet, start.side) && !strictlyOn(nxoFacetSignedDistance(start.facet, x), start.side))
        start.side = 1 - start.side;
    ++t_->mark;
    if (t_->mark == 0)
        t_->mark = 1; // marks wrap only after 4e9 insertions; 0 stays "never"
    stack_.clear();
    touched_.clear();
    mark(start.facet, start.side);
    growCavity(x);

    // Border facets get a new simplex with x; facets inside the cavity, or
    // boundary facets whose plane holds x, go.
    borders_.clear();
    removed_.clear();
    for (NxoFacet* g : touched_) {
        const bool pos = g->marks[positive] == t_->mark;
        const bool neg = g->marks[negative] == t_->mark;
        const int in = pos ? positive : negative;
        if ((pos && neg) || !strictlyOn(nxoFacetSignedDistance(g, x), in))
            removed_.push_back(g);
        else
            borders_.push_back({g, in});
    }
    for (NxoFacet* g : removed_) {
        unlinkFacet(t_, g);
        retireFacet(t_, g);
    }
    if (!removed_.empty())
        hint_ = t_->facets;
    table_.reset(borders_.size() * static_cast<std::size_t>(n_));
    created_.clear();
    for (const SideRef& b : borders_) {
        const NxoErr err = newSimplex(b.facet, p);
        if (err != nxoNoErr)
            return err;
    }
    for (NxoFacet* f : created_)
        pushFront(t_, f);
    if (!created_.empty())
        hint_ = created_.back();
    return nxoNoErr;
}

// The simplex of facet f and patch p on the given side of f.
NxoErr Builder::newSimplex(NxoFacet* f, int p)
{
    std::int16_t patches[maxN + 1];
    std::memcpy(patches, f->vertices, sizeof(std::int16_t) * static_cast<std::size_t>(n_));
    patches[n_] = static_cast<std::int16_t>(p);
    double centre[maxN];
    double radiusSq = 0.0;
    NxoErr err = sphereOf(t_, n_ + 1, patches, centre, &radiusSq);
    if (err != nxoNoErr)
        return err;
    NxoFacet* simplex[maxN + 1];
    simplex[0] = f;
    for (int k = 0; k < n_; ++k) {
        std::int16_t vertices[maxN];
        std::memcpy(vertices, f->vertices, sizeof(std::int16_t) * static_cast<std::size_t>(n_));
        vertices[k] = static_cast<std::int16_t>(p);
        // The key: the sorted vertices.
        for (int i = 0; i < n_; ++i)
            for (int j = i + 1; j < n_; ++j)
                if (vertices[j] < vertices[i]) {
                    const std::int16_t v = vertices[i];
                    vertices[i] = vertices[j];
                    vertices[j] = v;
                }
        FacetTable::Slot& slot = table_.find(vertices, n_);
        if (!slot.facet) {
            NxoFacet* made = takeFacet(t_);
            if (!made)
                return nxoErrNoMemory;
            err = setUpFacet(t_, made, vertices);
            if (err != nxoNoErr) {
                retireFacet(t_, made);
                return err;
            }
            created_.push_back(made);
            slot.facet = made;
        }
        simplex[k + 1] = slot.facet;
    }
    linkSimplex(t_, simplex, centre, radiusSq);
    return nxoNoErr;
}

NxoErr Builder::insertHull(int p)
{
    const double* x = pointOf(t_, p);
    borders_.clear();
    for (NxoFacet* f = t_->facets; f; f = f->next) {
        const double d = nxoFacetSignedDistance(f, x);
        if ((isOpen(f, positive) && d > t_->tolerance) || (isOpen(f, negative) && d < -t_->tolerance))
            borders_.push_back({f, d > 0.0 ? positive : negative});
    }
    table_.reset(borders_.size() * static_cast<std::size_t>(n_));
    created_.clear();
    for (const SideRef& b : borders_) {
        const NxoErr err = newSimplex(b.facet, p);
        if (err != nxoNoErr)
            return err;
    }
    for (NxoFacet* f : created_)
        pushFront(t_, f);
    return nxoNoErr;
}

bool independent(const NxoTriangulation* t, int q, const std::int16_t* chosen, int candidate)
{
    const int n = t->dimension;
    double points[(maxN + 1) * maxN];
    for (int i = 0; i < q; ++i)
        nxoVecCopy(n, pointOf(t, chosen[i]), points + i * n);
    const double* c = pointOf(t, candidate);
    if (q == 1)
        return nxoVecDistSq(n, points, c) > eps * eps;
    double projected[maxN];
    if (nxoProjectOntoAffineHull(n, q, points, c, projected, nullptr) != nxoNoErr)
        return false;
    return nxoVecDistSq(n, projected, c) > eps * eps;
}

NxoErr Builder::chooseSeed(int mode, std::int16_t* seed)
{
    seed[0] = 0;
    double floor = 0.0;
    for (int q = 1; q <= n_; ++q) {
        int best = -1;
        double bestR = 0.0;
        for (int c = 1; c < t_->pointCount; ++c) {
            bool taken = false;
            for (int i = 0; i < q; ++i)
                taken = taken || seed[i] == c;
            if (taken || !independent(t_, q, seed, c))
                continue;
            seed[q] = static_cast<std::int16_t>(c);
            double centre[maxN];
            double r = 0.0;
            if (sphereOf(t_, q + 1, seed, centre, &r) != nxoNoErr)
                continue;
            if (mode == nxoTriangulateDelaunay) {
                if (r > floor && (best < 0 || r < bestR)) {
                    best = c;
                    bestR = r;
                }
            } else if (mode == nxoTriangulateHullFirstSeed) {
                best = c;
                bestR = r;
                break;
            } else if (best < 0 || r > bestR) {
                best = c;
                bestR = r;
            }
        }
        if (best < 0)
            return nxoErrNoSeedSimplex;
        seed[q] = static_cast<std::int16_t>(best);
        floor = bestR + eps;
    }
    return nxoNoErr;
}

NxoErr Builder::makeSeedSimplex(const std::int16_t* seed)
{
    double centre[maxN];
    double radiusSq = 0.0;
    NxoErr err = sphereOf(t_, n_ + 1, seed, centre, &radiusSq);
    if (err != nxoNoErr)
        return err;
    NxoFacet* simplex[maxN + 1];
    for (int leftOut = 0; leftOut <= n_; ++leftOut) {
        std::int16_t vertices[maxN];
        int k = 0;
        for (int i = 0; i <= n_; ++i)
            if (i != leftOut)
                vertices[k++] = seed[i];
        NxoFacet* f = takeFacet(t_);
        if (!f)
            return nxoErrNoMemory;
        err = setUpFacet(t_, f, vertices);
        pushFront(t_, f);
        if (err != nxoNoErr)
            return err;
        simplex[leftOut] = f;
    }
    linkSimplex(t_, simplex, centre, radiusSq);
    hint_ = simplex[0];
    return nxoNoErr;
}

// Open sides get the facet's own circumsphere; boundary facets that share
// n - 1 vertices become each other's neighbours.
NxoErr Builder::finish()
{
    std::size_t boundary = 0;
    for (NxoFacet* f = t_->facets; f; f = f->next) {
        for (int side : {positive, negative})
            if (isOpen(f, side)) {
                const NxoErr err = sphereOf(t_, n_, f->vertices, f->sides[side].centre, &f->sides[side].radiusSq);
                if (err != nxoNoErr)
                    return err;
                for (NxoFacet*& neighbour : f->sides[side].neighbours)
                    neighbour = nullptr;
                ++boundary;
            }
    }
    table_.reset(boundary * static_cast<std::size_t>(n_));
    for (NxoFacet* f = t_->facets; f; f = f->next) {
        const int open = isOpen(f, positive) ? positive : (isOpen(f, negative) ? negative : -1);
        if (open < 0)
            continue;
        for (int k = 0; k < n_; ++k) {
            std::int16_t ridge[maxN];
            int r = 0;
            for (int i = 0; i < n_; ++i)
                if (i != k)
                    ridge[r++] = f->vertices[i];
            FacetTable::Slot& slot = table_.find(ridge, r);
            if (slot.facet) {
                NxoFacet* g = slot.facet;
                const int gOpen = isOpen(g, positive) ? positive : negative;
                g->sides[gOpen].neighbours[slot.position] = f;
                f->sides[open].neighbours[k] = g;
            }
            slot.facet = f;
            slot.position = k;
        }
    }
    return nxoNoErr;
}

NxoErr Builder::build(int mode)
{
    std::int16_t seed[maxN + 1];
    NxoErr err = chooseSeed(mode, seed);
    if (err == nxoNoErr)
        err = makeSeedSimplex(seed);
    for (int p = 0; p < t_->pointCount && err == nxoNoErr; ++p) {
        bool isSeed = false;
        for (int i = 0; i <= n_; ++i)
            isSeed = isSeed || seed[i] == p;
        if (!isSeed)
            err = mode == nxoTriangulateDelaunay ? insertDelaunay(p) : insertHull(p);
    }
    if (err == nxoNoErr)
        err = finish();
    return err;
}

NxoErr readPoints(const TestChartDataInterface* set, NxoTriangulation* t)
{
    const int n = t->dimension;
    for (int i = 0; i < t->pointCount; ++i) {
        double values[16] = {};
        const NxoErr err = set->getValues(static_cast<std::int16_t>(i), values);
        if (err != nxoNoErr)
            return err;
        for (int c = 0; c < n; ++c)
            if (!std::isfinite(values[c]))
                return nxoErrBadArgument;
        nxoVecCopy(n, values, t->points + static_cast<std::size_t>(i) * n);
    }
    return nxoNoErr;
}

} // namespace

double nxoFacetSignedDistance(const NxoFacet* facet, const double* point)
{
    return nxoVecDot(facet->dimension, facet->normal, point) - facet->offset;
}

int nxoFacetCount(const NxoTriangulation* triangulation)
{
    int count = 0;
    for (const NxoFacet* f = triangulation ? triangulation->facets : nullptr; f; f = f->next)
        ++count;
    return count;
}

NxoErr nxoTriangulationBuild(const TestChartDataInterface* set, NxoTriangulation** out, double tolerance, int mode)
{
    if (out)
        *out = nullptr;
    if (!set || !out || mode < nxoTriangulateDelaunay || mode > nxoTriangulateHullWideSeed)
        return nxoErrBadArgument;
    const int n = nxoChannelCount(set->signature());
    if (n < 1 || n > maxN)
        return nxoErrBadArgument;
    auto* t = static_cast<NxoTriangulation*>(nxoAllocPtr(sizeof(NxoTriangulation)));
    if (!t)
        return nxoErrNoMemory;
    std::memset(static_cast<void*>(t), 0, sizeof(NxoTriangulation));
    t->data = set;
    t->dimension = static_cast<std::int16_t>(n);
    t->tolerance = tolerance;
    t->pointCount = set->count() > 0 ? set->count() : 0;
    t->points = static_cast<double*>(nxoAllocPtr(sizeof(double) * static_cast<std::size_t>(n)
                                                 * static_cast<std::size_t>(t->pointCount > 0 ? t->pointCount : 1)));
    NxoErr err = t->points ? readPoints(set, t) : nxoErrNoMemory;
    if (err == nxoNoErr && t->pointCount < n + 1)
        err = nxoErrNoSeedSimplex;
    if (err == nxoNoErr) {
        try {
            Builder builder(t);
            err = builder.build(mode);
        } catch (const std::bad_alloc&) {
            err = nxoErrNoMemory;
        }
    }
    if (err != nxoNoErr) {
        nxoTriangulationFree(t);
        return err;
    }
    t->cursor = nullptr;
    *out = t;
    return nxoNoErr;
}

void nxoTriangulationFree(NxoTriangulation* triangulation)
{
    if (!triangulation)
        return;
    while (NxoFacet* f = triangulation->facets) {
        unlinkFacet(triangulation, f);
        retireFacet(triangulation, f);
    }
    for (int i = 0; i < triangulation->poolCount; ++i)
        nxoFreePtr(triangulation->pool[i]);
    nxoFreePtr(triangulation->points);
    nxoFreePtr(triangulation);
}

void nxoTriangulationPurge(NxoTriangulation* triangulation)
{
    if (!triangulation)
        return;
    NxoFacet* f = triangulation->facets;
    while (f) {
        NxoFacet* next = f->next;
        if (!isOpen(f, positive) && !isOpen(f, negative)) {
            unlinkFacet(triangulation, f);
            retireFacet(triangulation, f);
        } else {
            for (NxoFacetSide& side : f->sides)
                for (NxoFacet*& neighbour : side.neighbours)
                    neighbour = nullptr;
        }
        f = next;
    }
    triangulation->cursor = nullptr;
}
