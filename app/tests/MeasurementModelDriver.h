// Drives a MeasurementModel as the QML does: every patch it shows is
// measured on the simulated display and handed back. The pause before the
// next patch is the driver's own: its length is checked and it is ended at
// once, so a run of some 170 patches takes no 35 s of waiting.
#pragma once

#include "ManualPatchPause.h"
#include "MeasureRequests.h"
#include "MeasurementModel.h"
#include "SimulatedProfiling.h"

#include <QColor>
#include <QList>

#include <memory>

// Hands a reading to the model as the instrument model does: the answer to a
// measure command sent for the patch on the screen.
inline void handReading(MeasurementModel& model, const PatchMeasurementData& reading)
{
    MeasureRequests::instance().sent();
    MeasureRequests::instance().answered();
    model.measurementRecieved(reading);
}

class MeasurementModelDriver {
public:
    explicit MeasurementModelDriver(MeasurementModel& measured)
        : model(measured)
    {
        QObject::connect(&model, &MeasurementModel::sgShowPatch, &model,
                         [this](const QColor& color) { shown << color; });
        auto manual = std::make_unique<ManualPatchPause>();
        pause = manual.get();
        model.setPatchPause(std::move(manual));
    }

    // The pause the model chose before its next patch; -1 when none is pending.
    int pendingDelay() const { return pause->pendingMs; }

    // Ends the pending pause now; false when none was pending.
    bool skipPause() { return pause->end(); }

    // Hands back what the simulated instrument reads on the patch shown last.
    void measureShown() { handReading(model, SimulatedProfiling::measure(shown.last())); }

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
    ManualPatchPause* pause;
    QList<QColor> shown;
    QList<int> delays;
};
