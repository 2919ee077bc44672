// Separation settings owned by a test.
#pragma once

#include "print/NxoSeparationSettings.h"

#include <memory>

struct SettingsDeleter {
    void operator()(NxoSeparationSettings* settings) const { nxoSeparationSettingsDispose(settings); }
};
using Settings = std::unique_ptr<NxoSeparationSettings, SettingsDeleter>;

inline Settings newSettings()
{
    return Settings(nxoSeparationSettingsNew());
}

// Settings of one type with the given maxima and no black curve.
inline Settings settingsOf(int type, double startK, double widthK, const double* maxima)
{
    Settings s = newSettings();
    if (s && nxoSeparationSettingsSet(s.get(), type, startK, widthK, maxima, 0, nullptr, nullptr) != 0)
        s.reset();
    return s;
}
