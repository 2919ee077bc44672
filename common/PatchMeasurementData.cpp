#include "PatchMeasurementData.h"

void PatchMeasurementData::reset()
{
    const QList<double> keep = spectrum;
    *this = PatchMeasurementData();
    spectrum = keep;
}

bool PatchMeasurementData::operator==(const PatchMeasurementData& o) const
{
    return L == o.L && a == o.a && b == o.b && spectrum == o.spectrum && X == o.X && Y == o.Y && Z == o.Z
           && lux == o.lux && luminance == o.luminance && x == o.x && y == o.y;
}

void registerPatchMeasurementDataMetaTypes()
{
    qRegisterMetaType<PatchMeasurementData>("PatchMeasurementData");
    qRegisterMetaType<QList<PatchMeasurementData>>("QList<PatchMeasurementData>");
}
