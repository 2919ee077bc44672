/*
 * Builds an HMBellunTrayApp and runs its init before handing it out as a BrumoTrayApp; one static
 * pointer holds the factory.
 */
#include "Source/TrayFactory.h"

#include "Source/HuemaroBellun/HMBellunTrayApp.h"

inline namespace HuemaroTray {

std::unique_ptr<BrumoTrayApp> TrayFactory::createTrayApp(BrumoTrayAppHelper* helper, BrumoTrayLogger* log)
{
    auto app = std::make_unique<HMBellunTrayApp>(helper, log);
    app->init();
    return app;
}

TrayFactory* trayFactoryInstance()
{
    static TrayFactory* factory = new TrayFactory;
    return factory;
}

} // namespace HuemaroTray
