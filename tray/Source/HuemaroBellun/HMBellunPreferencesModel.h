// This product's preferences: one reminder for all displays, the top-level
// "Reminder" that the calibration program also writes.
#pragma once

#include "Source/BrumoPreferencesModel.h"

inline namespace HuemaroTray {

class HMBellunPreferencesModel : public BrumoPreferencesModel {
    Q_OBJECT
public:
    using BrumoPreferencesModel::BrumoPreferencesModel;

    void load() override;

public slots:
    void reprofileReminderChanged(bool enabled, DisplayProfileReminderPeriod period) override;
};

} // namespace HuemaroTray
