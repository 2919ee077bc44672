/*
 * Reads colour data sets from CxF documents and writes them back, making a fresh adapter for each
 * call and releasing it afterwards. Each import hands the process-wide load mode to the adapter
 * and reads through it. keepCopy then clones the adapter's set, so the caller's set outlives the
 * adapter. The adapter is released only after that clone is made.
 */
#include "charts/NxoChartCxf.h"

#include "charts/NxoCxfChartAdapter.h"

namespace {

int chartLoadMode = 0;

// Takes a copy of the adapter's set and hands the adapter's own back.
NxoErr keepCopy(CXFInterface* adapter, NxoErr result, TestChartDataImplementation* object,
                TestChartDataImplementation** out)
{
    // No object means there is nothing to free or copy, so the adapter's code passes through
    // unchanged.
    if (!object)
        return result;
    if (result == nxoNoErr)
        result = object->checkKind();
    TestChartDataImplementation* copy = nullptr;
    if (result == nxoNoErr && !(copy = nxoCloneChartData(object)))
        result = nxoErrNoMemory;
    // The adapter's object is freed on every path, also when reading, the kind check or the clone
    // failed, while the adapter still exists.
    adapter->freeChartObject(object);
    if (result == nxoNoErr) {
        if (out)
            *out = copy;
        else
            nxoDeleteChartData(copy);
    }
    return result;
}

} // namespace

int nxoSetChartLoadMode(int mode)
{
    chartLoadMode = mode;
    return mode;
}

int nxoChartLoadMode()
{
    return chartLoadMode;
}

NxoErr nxoImportChartCxF(const char* path, NxoSignature signature, TestChartDataImplementation** out)
{
    CXFInterface* adapter = nxoCreateCXFInterface();
    if (!adapter)
        return nxoErrNoMemory;
    adapter->setCacheFlag(chartLoadMode);
    TestChartDataImplementation* object = nullptr;
    const NxoErr result = adapter->readChartData(path, signature, &object);
    const NxoErr kept = keepCopy(adapter, result, object, out);
    adapter->release();
    return kept;
}

NxoErr nxoImportSpectralChartCxF(const char* path, TestChartDataImplementation** out, int selector)
{
    CXFInterface* adapter = nxoCreateCXFInterface();
    if (!adapter)
        return nxoErrNoMemory;
    adapter->setCacheFlag(chartLoadMode);
    TestChartDataImplementation* object = nullptr;
    const NxoErr result = adapter->readSpectralChartData(path, &object, selector);
    const NxoErr kept = keepCopy(adapter, result, object, out);
    adapter->release();
    return kept;
}

NxoErr nxoImportAmbientChartCxF(const char* path, TestChartDataImplementation** out)
{
    // The three wrappers differ only in the selector handed to the adapter.
    return nxoImportSpectralChartCxF(path, out, 3);
}

NxoErr nxoImportReflectanceChartCxF(const char* path, TestChartDataImplementation** out)
{
    return nxoImportSpectralChartCxF(path, out, 2);
}

NxoErr nxoImportEmissionChartCxF(const char* path, TestChartDataImplementation** out)
{
    return nxoImportSpectralChartCxF(path, out, 1);
}

NxoErr nxoExportChartCxF(const char* path, const TestChartDataInterface* set, const TestChartDataInterface* reference)
{
    CXFInterface* adapter = nxoCreateCXFInterface();
    if (!adapter)
        return nxoErrNoMemory;
    const NxoErr result = adapter->writeChartData(path, set, reference);
    adapter->release();
    return result;
}
