// Drives a MeasurementModel as the QML does: every patch it shows is
// measured on the simulated display and handed back. The pause before the
// next patch is checked on the model's timer and then cut short, so a run of
// some 170 patches takes no 35 s of waiting.
#pragma once

#include "MeasurementModel.h"
#include "SimulatedProfiling.h"

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QTimer>

class MeasurementModelDriver {
public:
    explicit MeasurementModelDriver(MeasurementModel& measured)
        : model(measured)
    {
        QObject::connect(&model, &MeasurementModel::sgShowPatch, &model,
                         [this](const QColor& color) { shown << color; });
    }

    QTimer* timer() const { return model.findChild<QTimer*>(QStringLiteral("nextPatchTimer")); }

    // The pause the model chose before its next patch; -1 when none is pending.
    int pendingDelay() const { return timer()->isActive() ? timer()->interval() : -1; }

    // Ends the pending pause now; false when none was pending.
    bool skipPause()
    {
        if (!timer()->isActive())
            return false;
        timer()->stop();
        return QMetaObject::invokeMethod(&model, "nextPatch");
    }

    // Hands back what the simulated instrument reads on the patch shown last.
    void measureShown() { model.measurementRecieved(SimulatedProfiling::measure(shown.last())); }

    // Measures one patch and goes on to the next; the delays seen are kept.
    bool measureAndAdvance()
    {
        measureShown();
        delays << pendingDelay();
        return skipPause();
    }

    // Measures patches until the model stops measuring, at most limit patches.
    // Answers the number measured.
    int runToEnd(int limit = 1000)
    {
        int measured = 0;
        while (model.stateNumber() == MeasurementModel::Measuring && measured < limit && measureAndAdvance())
            ++measured;
        return measured;
    }

    MeasurementModel& model;
    QList<QColor> shown;
    QList<int> delays;
};
