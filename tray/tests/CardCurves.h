// The calibration curves of display 0's video card as the engine reads and
// sets them, for tests that check what the tray put into the card.
#pragma once

#include "Common/EngineText.h"

#include <QString>
#include <QVector>

#include "vireon/vireon.h"

namespace CardCurves {

inline constexpr int kDisplay = 0;
// Red, green and blue, 256 entries each.
inline constexpr int kEntries = 768;

// The card's curves; empty when the engine cannot read them.
inline QVector<quint16> cardCurves()
{
    QVector<quint16> curves(kEntries);
    int count = 0;
    int error = 0;
    CVGetLUTs(kDisplay, curves.data(), int(curves.size()), &count, &error);
    return error == 0 ? curves.mid(0, count) : QVector<quint16>();
}

// Curves that no profile gives: a steep, inverted ramp per channel.
inline QVector<quint16> knownCurves()
{
    QVector<quint16> curves;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i)
            curves << quint16(65535 - i * 200 - channel);
    return curves;
}

inline bool setCard(const QVector<quint16>& curves)
{
    int error = 0;
    CVSetLUTs(kDisplay, curves.data(), int(curves.size()), &error);
    return error == 0;
}

// The 'vcgt' curves of the profile file; empty when it has none.
inline QVector<quint16> profileCurves(const QString& path)
{
    QVector<quint16> curves(kEntries);
    int count = 0;
    int error = 0;
    const EngineText enginePath(toEngineText(path));
    CVProfileExtractLutData(enginePath.get(), curves.data(), int(curves.size()), &count, &error);
    return error == 0 && count == kEntries ? curves : QVector<quint16>();
}

} // namespace CardCurves
