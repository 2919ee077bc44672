#include "ClientCallbackDispatch.h"

#include <cvdevice/CVDeviceCenter.h>

#include <QCoreApplication>
#include <QSet>
#include <QSocketNotifier>

namespace CalvoraDevice {

bool dispatchClientCallbacksOnThisThread(CVDeviceCenterRef centre)
{
    if (!QCoreApplication::instance()) {
        qWarning("Device callbacks need a running application object.");
        return false;
    }
    // One notifier per centre: a second would dispatch the same queue twice.
    static QSet<CVDeviceCenterRef> wired;
    if (wired.contains(centre))
        return true;
    const int fd = CVDeviceCenterGetClientFileDescriptor(centre);
    if (fd < 0) {
        qWarning("The device framework gave no client descriptor.");
        return false;
    }
    // Lives as long as the centre: to the end of the process.
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [centre] { CVDeviceCenterDispatchClientCallbacks(centre); });
    wired.insert(centre);
    return true;
}

} // namespace CalvoraDevice
