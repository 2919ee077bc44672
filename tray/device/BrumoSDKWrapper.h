// The command layer with the tray's settings: type 0 is the "Huemaro"
// spectrophotometer unless "UseBrumoDevice" is false.
#pragma once

#include "device/BrumoSDKWrapperBase.h"

inline namespace HuemaroTray {

class IBrumoSettings;

class BrumoSDKWrapper : public BrumoSDKWrapperBase {
    Q_OBJECT
public:
    // The settings service is not owned.
    explicit BrumoSDKWrapper(IBrumoSettings* settings, CVDeviceCenterRef centre = nullptr);

protected:
    bool useBrumoDevice() override;
    int productId() override;

private:
    IBrumoSettings* settings;
};

} // namespace HuemaroTray
