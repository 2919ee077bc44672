#include "print/NxoForwardModel.h"

#include "print/NxoLocalRegression.h"
#include "print/NxoNeighbourInterpolation.h"

NxoErr nxoInterpolateAcrossSets(TestChartDataInterface* a, TestChartDataInterface* b, TestChartDataInterface* spectral,
                                const NxoColorValues* query, NxoColorValues* out, double* spectrum, double limit,
                                int* found, int useRegression)
{
    if (!out)
        return nxoErrBadArgument;
    const NxoErr err = useRegression ? nxoLocalRegression(a, b, query, out->v, limit, found)
                                     : nxoNeighbourInterpolateWithin(a, b, query, out, limit, found);
    if (err != nxoNoErr || !spectrum || !spectral)
        return err;
    return nxoNeighbourInterpolateAnySimple(a, spectral, query, spectrum);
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
    useCallback = 1;
    useData = 1;
}

NxoErr NxoForwardModel::evaluate(const NxoColorValues& device, NxoColorValues* out, double* spectrum, double limit,
                                 int* found, int noRegression) const
{
    if (found)
        *found = 1;
    if (!out)
        return nxoNoErr;
    if (useCallback && callback && userData)
        return callback(deviceSet ? deviceSet->signature() : 0, device, pcsSet ? pcsSet->signature() : 0, out,
                        userData);
    if (useData && deviceSet && pcsSet)
        return nxoInterpolateAcrossSets(deviceSet, pcsSet, spectralSet, &device, out, spectrum, limit, found,
                                        regression && !noRegression);
    if (neugebauer)
        return neugebauer->predictColour(device, out, spectrum);
    return nxoNoErr;
}

NxoErr NxoForwardModel::derivative(const NxoColorValues& device, NxoColorValues* out, double* matrix) const
{
    const bool dataPath = useData && !regression && !(useCallback && callback && userData) && deviceSet && pcsSet;
    if (!out || !matrix || !dataPath)
        return nxoErrBadArgument;
    return nxoNeighbourUnsupported(deviceSet, pcsSet, &device, out);
}
