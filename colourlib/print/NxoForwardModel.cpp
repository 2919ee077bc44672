/*
 * Routes the forward evaluation of a printer to one of three paths, tried in order: the caller's
 * callback, interpolation from the device and PCS data sets, or the Neugebauer model. init stores
 * the borrowed pointers, turns on both the callback and data paths, and drops any index. indexData
 * builds a neighbour index over the current device set. evaluate uses that index only while it was
 * built from that same set pointer, regression is off and the default neighbour search is
 * installed; otherwise it searches the sets directly.
 */
#include "print/NxoForwardModel.h"

#include "print/NxoLocalRegression.h"
#include "print/NxoNeighbourInterpolation.h"

NxoErr nxoInterpolateAcrossSets(TestChartDataInterface* a, TestChartDataInterface* b, TestChartDataInterface* spectral,
                                const NxoColorValues* query, NxoColorValues* out, double* spectrum, double limit,
                                int* found, int useRegression)
{
    if (!out)
        return nxoErrBadArgument;
    // The regression path writes straight into out->v, while the neighbour path takes the whole
    // record.
    const NxoErr err = useRegression ? nxoLocalRegression(a, b, query, out->v, limit, found)
                                     : nxoNeighbourInterpolateWithin(a, b, query, out, limit, found);
    // The spectrum is attempted only after the PCS values succeed; a missing spectrum buffer or
    // spectral set is not an error and returns the PCS result.
    if (err != nxoNoErr || !spectrum || !spectral)
        return err;
    return nxoNeighbourInterpolateAnySimple(a, spectral, query, spectrum);
}

NxoErr NxoForwardModel::interpolateIndexed(const NxoNeighbourIndex& index, const NxoColorValues& device,
                                           NxoColorValues* out, double* spectrum, double limit, int* found) const
{
    int count = 0;
    // search fills count with at most nxoMaxNeighbours entries, so this fixed buffer is enough.
    std::int32_t indices[nxoMaxNeighbours];
    NxoErr err = index.search(&device, &count, indices);
    // The residual of the PCS interpolation decides found; the spectral pass below does not change
    // it.
    double residual = 0.0;
    if (err == nxoNoErr)
        err = nxoInterpolateFromNeighbours(deviceSet, pcsSet, count, indices, &device, out, nullptr, &residual, nullptr,
                                           nullptr);
    if (err != nxoNoErr)
        return err;
    if (found)
        *found = limit > residual ? 1 : 0;
    if (!spectrum || !spectralSet)
        return nxoNoErr;
    // The spectrum reuses the neighbour indices found for the PCS values, pairing the device set
    // with the spectral set.
    return nxoInterpolateFromNeighbours(deviceSet, spectralSet, count, indices, &device, nullptr, nullptr, nullptr,
                                        nullptr, spectrum);
}

void NxoForwardModel::init(NxoNeugebauerModel* model, TestChartDataInterface* device, TestChartDataInterface* pcs,
                           TestChartDataInterface* spectral, std::int32_t regressionFlag,
                           NxoForwardCallback forwardCallback, void* callbackData)
{
    neugebauer = model;
    deviceSet = device;
    pcsSet = pcs;
    spectralSet = spectral;
    regression = regressionFlag;
    callback = forwardCallback;
    userData = callbackData;
    // Both paths are on after init; evaluate still needs a callback and user data, or both sets,
    // before either path serves.
    useCallback = 1;
    useData = 1;
    // An index built for an earlier device set would no longer match, so it is dropped.
    dataIndex.reset();
}

NxoErr NxoForwardModel::indexData()
{
    auto index = std::make_shared<NxoNeighbourIndex>();
    const NxoErr err = index->build(deviceSet);
    // On failure the index stays null, so evaluate falls back to searching the set.
    dataIndex = err == nxoNoErr ? std::move(index) : nullptr;
    return err;
}

NxoErr NxoForwardModel::evaluate(const NxoColorValues& device, NxoColorValues* out, double* spectrum, double limit,
                                 int* found, int noRegression) const
{
    // found starts at 1; only the data path can lower it.
    if (found)
        *found = 1;
    // With no output record nothing is computed and no error is returned.
    if (!out)
        return nxoNoErr;
    // The callback serves only when both the function and userData are non-null; a missing set
    // passes signature 0.
    if (useCallback && callback && userData)
        return callback(deviceSet ? deviceSet->signature() : 0, device, pcsSet ? pcsSet->signature() : 0, out,
                        userData);
    if (useData && deviceSet && pcsSet) {
        const bool useRegression = regression && !noRegression;
        // The index helps only neighbour interpolation, and only while it was built from this
        // exact device set and the default search is active.
        if (!useRegression && dataIndex && dataIndex->set() == deviceSet && nxoNeighbourSearchIsDefault())
            return interpolateIndexed(*dataIndex, device, out, spectrum, limit, found);
        return nxoInterpolateAcrossSets(deviceSet, pcsSet, spectralSet, &device, out, spectrum, limit, found,
                                        useRegression);
    }
    if (neugebauer)
        return neugebauer->predictColour(device, out, spectrum);
    return nxoNoErr;
}

NxoErr NxoForwardModel::derivative(const NxoColorValues& device, NxoColorValues* out, double* matrix) const
{
    // Mirrors evaluate's conditions for reaching neighbour interpolation over the sets: data on,
    // no regression, the callback path not taken, both sets present.
    const bool dataPath = useData && !regression && !(useCallback && callback && userData) && deviceSet && pcsSet;
    if (!out || !matrix || !dataPath)
        return nxoErrBadArgument;
    return nxoNeighbourUnsupported(deviceSet, pcsSet, &device, out);
}
