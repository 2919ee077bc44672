// The CMY branch of the separation driver.
#include "print/NxoSeparationDriver.h"

#include "print/NxoGeneratedCharts.h"
#include "print/NxoNeugebauerModel.h"
#include "print/NxoSeparation.h"
#include "print/NxoSeparationSampling.h"

namespace {

// Entry i of the record's block: 40 device values, then the colours of the
// reference patches as Lab triples from entry 40 on.
double blockEntry(const TestChartDataParameters& record, int i)
{
    return i < 40 ? record.primaryDeviceValues[i] : record.primaryColorValues[i - 40];
}

bool within(double x, double low, double high)
{
    return x > low && x < high;
}

// The measured reference colours select the neutral-aware separation: the
// third (L, a, b at entries 46..48) within a printing red's range with the
// lightness at entry 67 above 27, or the lightness at entry 61 above 10 and
// less than 2 below the one at entry 64.
bool wantsNeutralAware(const TestChartDataParameters& record)
{
    const auto entry = [&](int i) { return blockEntry(record, i); };
    return (within(entry(46), 46, 60) && within(entry(47), 50, 70) && within(entry(48), 10, 40) && entry(67) > 27)
           || (entry(61) + 2 > entry(64) && entry(61) > 10);
}

} // namespace

NxoErr nxoBuildCMYSeparationPairs(TestChartDataInterface* deviceSet, TestChartDataInterface* measuredSet,
                                  const NxoSeparationSettings* settings, NxoB2AProgress progress, void* userData,
                                  double start, double end, TestChartDataInterface** deviceHolder,
                                  TestChartDataInterface** measuredHolder, std::int16_t* counts, int useResource)
{
    if (deviceHolder)
        *deviceHolder = nullptr;
    if (measuredHolder)
        *measuredHolder = nullptr;
    if (!deviceSet || !measuredSet || (!counts && (!deviceHolder || !measuredHolder)))
        return nxoErrBadArgument;
    const NxoSignature signature = deviceSet->signature();
    const int channels = nxoChannelCount(signature);
    if (channels != 3 && channels != 4)
        return nxoErrBadArgument;

    TestChartDataImplementation* chartOut = nullptr;
    NxoErr err = nxoBuildSepChart(&chartOut, 0, nullptr, useResource, 1, nxoDefaultSepChartSteps);
    const NxoSepSet chart(chartOut);
    if (err)
        return err == nxoErrResourceMissing ? nxoErrSepChartMissing : err;
    if (channels == 3 && signature != nxoSigCMY && (err = nxoConvertChartData(chart.get(), signature, nullptr)))
        return err;
    if (counts) {
        for (int i = 0; i < 3; ++i)
            counts[i] = chart->count();
        return nxoNoErr;
    }

    const NxoSepPrinter printer(deviceSet, measuredSet, nullptr, nullptr);
    if ((err = printer.status()))
        return err;
    NxoSepSet device(nxoCreateEmptyChartData(signature, chart->count()));
    NxoSepSet colours(nxoCreateEmptyChartData(measuredSet->signature(), chart->count()));
    if (!device || !colours)
        return nxoErrNoMemory;
    // Black generation belongs to four-channel devices; a three-channel one
    // prints the chart as it is.
    const bool separate = settings && channels == 4;
    const bool neutralAware = separate && wantsNeutralAware(*measuredSet->parameters());
    const NxoSepProgress report(progress, userData, start, end, chart->count());
    for (int i = 0; i < chart->count(); ++i) {
        if ((err = report.at(i)))
            return err;
        NxoColorValues values{}, colour{};
        if ((err = chart->getValues(std::int16_t(i), values.v)))
            return err;
        if (separate)
            (neutralAware ? nxoSeparateNeutralAware : nxoSeparate)(settings, values.v[0], values.v[1], values.v[2],
                                                                   values.v);
        if ((err = printer.colourOf(values, &colour)))
            return err;
        if (nxoHasPatchWithin(colours.get(), colour, nxoSepNoveltyThreshold))
            continue;
        if ((err = colours->appendValues(colour.v)) || (err = device->appendValues(values.v)))
            return err;
    }
    *deviceHolder = device.release();
    *measuredHolder = colours.release();
    return nxoNoErr;
}
