#include "QmlTypeRegistration.h"

#include "AppNames.h"
#include "BeforeAfterModel.h"
#include "DeviceModel.h"
#include "EnumWrapper.h"
#include "ItemCaptor.h"
#include "MeasurementModel.h"
#include "MonitorModel.h"
#include "PatchShownNotifier.h"
#include "PatchMeasurementData.h"
#include "Profile.h"
#include "ProfileModel.h"

#include <QtQml>

inline namespace HuemaroApp {

void registerQmlTypes()
{
    const char* module = AppNames::kQmlModule;
    registerPatchMeasurementDataMetaTypes();
    // In this order: EnumWrapper, MeasurementModel, MonitorModel,
    // ProfileModel, Profile, ItemCaptor, BeforeAfterModel, DeviceModel; all
    // but EnumWrapper are creatable (qmlRegisterType<T>(module, 1, 0, "T")).
    qmlRegisterUncreatableType<EnumWrapper>(module, 1, 0, "EnumWrapper", QStringLiteral("Cannot create EnumWrapper"));
    qmlRegisterType<MeasurementModel>(module, 1, 0, "MeasurementModel");
    qmlRegisterType<MonitorModel>(module, 1, 0, "MonitorModel");
    qmlRegisterType<ProfileModel>(module, 1, 0, "ProfileModel");
    qmlRegisterType<Profile>(module, 1, 0, "Profile");
    qmlRegisterType<ItemCaptor>(module, 1, 0, "ItemCaptor");
    qmlRegisterType<BeforeAfterModel>(module, 1, 0, "BeforeAfterModel");
    qmlRegisterType<DeviceModel>(module, 1, 0, "DeviceModel");
    // Ours besides: when a patch has reached the screen.
    qmlRegisterType<PatchShownNotifier>(module, 1, 0, "PatchShownNotifier");
}

} // namespace HuemaroApp
