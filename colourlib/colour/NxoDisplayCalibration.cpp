/*
 * Turns fourteen measured patches into a display model and a video LUT. nxoMeasureDisplayRecords
 * drives the patches in nxoDisplayRecordDrive order and collects their XYZ. nxoCalibrateDisplay
 * rejects records that fail calibratable and optionally removes the measured black. It then scales
 * everything so the white has Y = 100, builds an NxoDisplayModel from the primaries and the
 * eleven-step ramp, and hands it to nxoBuildCalibrationLut. Finally it maps the target white back
 * through the model to report what the display reaches. nxoCheckDisplayMeasurements scores
 * measurements for plausibility without building anything.
 */
#include "colour/NxoDisplayCalibration.h"

#include "colour/NxoColourDifference.h"
#include "colour/NxoColourErrors.h"
#include "colour/NxoDisplayPrimaries.h"
#include "foundation/numerics/NxoQuantize.h"

#include <algorithm>
#include <cmath>

namespace {

// Records 0 to 2 are the primaries, 3 is black and 13 is white. The ramp runs from blackRecord to
// whiteRecord inclusive.
constexpr int redRecord = 0;
constexpr int blackRecord = 3;
constexpr int whiteRecord = 13;

double recordY(const double* measurements, int record)
{
    // Y is the second double of a record, after X.
    return measurements[record * nxoDisplayRecordSize + 1];
}

// A white that lights less than one of its own primaries, or a ramp that
// goes down somewhere, cannot be the display's: its curves would not be
// invertible and the LUT would be nonsense.
bool calibratable(const double* measurements)
{
    const double whiteY = recordY(measurements, whiteRecord);
    if (whiteY < 1)
        return false;
    for (int p = redRecord; p < blackRecord; ++p)
        if (!(whiteY > recordY(measurements, p)))
            return false;
    for (int r = blackRecord + 1; r <= whiteRecord; ++r)
        if (!(recordY(measurements, r) >= recordY(measurements, r - 1)))
            return false;
    // White strictly above black rules out a flat ramp. It also keeps the white's Y positive after
    // black subtraction, which the scale s in nxoCalibrateDisplay divides by.
    return whiteY > recordY(measurements, blackRecord);
}

} // namespace

std::array<int, 3> nxoDisplayRecordDrive(int record)
{
    // Records 0, 1 and 2 give (255,0,0), (0,255,0) and (0,0,255).
    if (record < 3) {
        std::array<int, 3> primary{0, 0, 0};
        primary[std::size_t(record)] = 255;
        return primary;
    }
    // Example: record 3 gives 0, record 8 gives 255 * 5 / 10 = 127.5, rounded to 128, and record
    // 13 gives 255.
    const int v = int(std::lround(255.0 * (record - 3) / (nxoDisplayRampSteps - 1)));
    return {v, v, v};
}

std::vector<double> nxoMeasureDisplayRecords(const std::function<void(int, int, int, double*)>& measure)
{
    // Zero-filled, so any double in a record that measure does not write stays 0.
    std::vector<double> records(nxoDisplayRecordCount * nxoDisplayRecordSize, 0.0);
    for (int r = 0; r < nxoDisplayRecordCount; ++r) {
        const std::array<int, 3> drive = nxoDisplayRecordDrive(r);
        measure(drive[0], drive[1], drive[2], &records[std::size_t(r * nxoDisplayRecordSize)]);
    }
    return records;
}

NxoErr nxoCalibrateDisplay(NxoVideoLut* lut, const double* measurements, nxo::nxoColor target, double gamma,
                           double whiteScale, nxo::nxoColor* reachedWhite, double* meanGamma, bool subtractBlack,
                           NxoDisplayModel* modelOut)
{
    // meanGamma and modelOut may be null and are then skipped.
    if (!measurements || !lut || !reachedWhite)
        return nxoErrBadArgument;
    if (!calibratable(measurements))
        return nxoErrColorArgument;

    // A working copy of X, Y, Z only, so the caller's measurements are never modified.
    double records[nxoDisplayRecordCount][3];
    for (int r = 0; r < nxoDisplayRecordCount; ++r)
        std::copy(measurements + r * nxoDisplayRecordSize, measurements + r * nxoDisplayRecordSize + 3, records[r]);
    double targetWhite[3] = {target.constValues()[0], target.constValues()[1], target.constValues()[2]};
    const double measuredBlack[3] = {records[blackRecord][0], records[blackRecord][1], records[blackRecord][2]};
    // Subtracting the black from every record and from the target makes the black record exactly
    // zero.
    if (subtractBlack) {
        for (int k = 0; k < 3; ++k) {
            for (auto& record : records)
                record[k] -= measuredBlack[k];
            targetWhite[k] -= measuredBlack[k];
        }
    }
    // s puts the white at Y = 100, the scale the model works on. Example: a white Y of 80 gives s
    // = 1.25.
    const double s = 100.0 / records[whiteRecord][1];
    for (auto& record : records)
        for (double& v : record)
            v *= s;
    for (double& v : targetWhite)
        v *= s;

    NxoDisplayModel model;
    // Adjusts the three primaries in place against the white record before they form the model's
    // matrix.
    nxoScalePrimariesToWhite(records[whiteRecord], records[0], records[1], records[2]);
    NxoErr err = model.setPrimaries(records[0], records[1], records[2]);
    if (err == nxoNoErr)
        err = model.setCurvesFromRamp(nxoDisplayRampSteps, &records[blackRecord]);
    // The black goes in on the same scale as the white and the model.
    if (err == nxoNoErr)
        err = nxoBuildCalibrationLut(lut, &model, records[blackRecord], targetWhite, gamma, whiteScale);
    if (err != nxoNoErr)
        return err;

    double device[3], reached[3];
    // Uses the same 0.1..1 clamp that nxoBuildCalibrationLut applies to whiteScale, so this device
    // value tracks the LUT's top entry.
    model.xyzToDeviceScaled(targetWhite, std::clamp(whiteScale, 0.1, 1.0), device);
    model.deviceToXYZ(device[0], device[1], device[2], reached);
    for (int k = 0; k < 3; ++k) {
        // Undoes s to return to the measurements' units.
        reached[k] /= s;
        // A model without the black already holds it in its curves.
        if (subtractBlack)
            reached[k] += measuredBlack[k];
    }
    reachedWhite->setXYZ(reached[0], reached[1], reached[2]);
    if (meanGamma) {
        double g[3];
        model.gammas(&g[0], &g[1], &g[2]);
        *meanGamma = (g[0] + g[1] + g[2]) / 3.0;
    }
    if (modelOut)
        *modelOut = model;
    return nxoNoErr;
}

NxoErr nxoBuildCalibrationLut(NxoVideoLut* lut, const NxoDisplayModel* model, const double* black, const double* white,
                              double gamma, double whiteScale)
{
    // count must be at least 2 because the ramp divides by count - 1.
    if (!lut || !model || !black || !white || lut->count < 2 || lut->count > nxoVideoLutChannelSize)
        return nxoErrBadArgument;
    double clampedWhite[3];
    for (int k = 0; k < 3; ++k)
        clampedWhite[k] = std::clamp(white[k], 5.0, 200.0);
    const double scale = std::clamp(whiteScale, 0.1, 1.0);
    double linearBlack[3], linearWhite[3];
    model->xyzToLinear(black, linearBlack);
    model->xyzToLinear(clampedWhite, linearWhite);
    const double largest = std::max({linearWhite[0], linearWhite[1], linearWhite[2]});
    // The negated comparison also rejects a NaN.
    if (!(largest > 0))
        return nxoErrBadArgument;
    // k makes the white's largest linear channel equal the scale. Example: linear white (0.8, 1.0,
    // 0.9) at scale 0.9 gives k = 0.9 and a top entry of (0.72, 0.9, 0.81).
    const double k = scale / largest;
    const int count = lut->count;
    for (int i = 0; i < count; ++i) {
        // Example: count 256, gamma 2.2 and i = 128 give t = 0.502^2.2 ≈ 0.22.
        const double t = std::pow(i / double(count - 1), gamma);
        double linear[3], device[3];
        for (int c = 0; c < 3; ++c)
            linear[c] = ((1 - t) * linearBlack[c] + t * linearWhite[c]) * k;
        model->linearToDevice(linear, device);
        for (int c = 0; c < 3; ++c)
            lut->words[c * nxoVideoLutChannelSize + i] = nxoQuantize16(device[c], 0, 255);
    }
    return nxoNoErr;
}

NxoErr nxoCheckDisplayMeasurements(const double* measurements)
{
    if (!measurements)
        return nxoErrBadArgument;
    auto xyz = [measurements](int record) { return measurements + record * nxoDisplayRecordSize; };
    int score = 0;
    for (int p = 0; p < 3; ++p)
        if (nxoDifferenceIn(nxoSigXYZ, xyz(p), xyz((p + 1) % 3), nxoSigLab) < 5)
            score += 5;
    for (int r = blackRecord + 1; r <= whiteRecord; ++r)
        if (recordY(measurements, r) < recordY(measurements, r - 1))
            score += 1;
    if (!(recordY(measurements, whiteRecord) > recordY(measurements, blackRecord)))
        score += 5;
    // One near-identical primary pair, or a white not above black, is enough to fail. Up to three
    // darker ramp steps pass, and a fourth makes the score 4, giving -1.
    return score > 3 ? -1 : nxoNoErr;
}
