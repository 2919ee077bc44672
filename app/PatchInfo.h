// One patch shown during a profiling run: the colour on the screen and what
// the instrument measured there.
#pragma once

#include "PatchMeasurementData.h"

#include <QColor>
#include <QList>
#include <QMetaType>

inline namespace HuemaroApp {

class PatchInfo {
public:
    // An invalid colour and an unset measurement.
    PatchInfo();
    // The colour with an unset measurement.
    explicit PatchInfo(const QColor& shown);

    QColor color;
    PatchMeasurementData measurement;
};

// Registers "PatchInfo", "QList<PatchInfo>" and the measurement's types with
// the meta-type system; the constructors call it, once per process.
void registerPatchInfoMetaTypes();

} // namespace HuemaroApp

Q_DECLARE_METATYPE(PatchInfo)
