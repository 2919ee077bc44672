// The library's constants and process-wide objects.
#include "colour/NxoCxfDocumentCache.h"
#include "colour/NxoMonitorStorage.h"
#include "colour/NxoWhitePoints.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The seven reference whites are compared exactly, so even a last-digit change in the table fails
// here. Every row has Y = 100, and the first row is the same connection white that the adapted
// spectral conversions land on.
TEST(NxoLibraryState, PiAndTheReferenceWhites)
{
    EXPECT_EQ(nxoPi, 3.141592653589793);
    const double expected[7][3] = {{96.42, 100, 82.49},  {95.04, 100, 108.89}, {109.85, 100, 35.58}, {100, 100, 100},
                                   {98.07, 100, 118.23}, {99.03, 100, 66.88},  {100.79, 100, 63.85}};
    for (int row = 0; row < nxoReferenceWhiteCount; ++row)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(nxoReferenceWhites[row][k], expected[row][k]) << row << "," << k;
}

TEST(NxoLibraryState, ProcessWideObjectsStartEmpty)
{
    // These checks hold only while nothing earlier in this process has used the document cache or
    // the monitor storage. The storage starts with five records, none of them counted, and
    // enumeration has not yet run.
    EXPECT_TRUE(NxoCxfDocumentCache::instance().empty());
    EXPECT_EQ(nxoMonitorStorage().records.size(), 5u);
    EXPECT_EQ(nxoMonitorStorage().count, 0);
    EXPECT_FALSE(nxoMonitorStorage().enumerated);
}

TEST(NxoLibraryState, DocumentCacheRemembersOnePath)
{
    NxoCxfDocumentCache& cache = NxoCxfDocumentCache::instance();
    huemaro::cxf::Document document;
    document.description = "first";
    // Remembering a second path drops the first: after b is stored, a is no longer found, so the
    // cache holds one path at a time.
    ASSERT_EQ(cache.remember("/charts/a.cxf", document), nxoNoErr);
    ASSERT_NE(cache.find("/charts/a.cxf"), nullptr);
    EXPECT_EQ(cache.find("/charts/a.cxf")->description, "first");
    EXPECT_EQ(cache.find("/charts/b.cxf"), nullptr);

    document.description = "second";
    ASSERT_EQ(cache.remember("/charts/b.cxf", document), nxoNoErr);
    EXPECT_EQ(cache.find("/charts/a.cxf"), nullptr);
    EXPECT_EQ(cache.find("/charts/b.cxf")->description, "second");
    // release leaves the cache empty, so the later tests in this process see the same state as a
    // fresh start.
    cache.release();
    EXPECT_TRUE(cache.empty());
}

TEST(NxoLibraryState, ExitTearsDownACachedDocumentCleanly)
{
    // The teardown can only run at exit, so it runs in a forked child. The parent sees a crash
    // during teardown as a signal or a non-zero status.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        huemaro::cxf::Document document;
        document.objects.resize(3);
        NxoCxfDocumentCache::instance().remember("/charts/c.cxf", document);
        // Growing the records past their initial five means the teardown also has to free a
        // resized vector.
        nxoMonitorStorage().records.resize(10);
        std::exit(0); // runs the library's exit teardown
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
