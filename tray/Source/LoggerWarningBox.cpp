#include "Source/LoggerWarningBox.h"

#include "Common/Logger.h"

#include <QApplication>
#include <QMessageBox>

inline namespace HuemaroTray {

void installLoggerWarningBox()
{
    Logger::setFolderWarning([](const QString& title, const QString& text) {
        // Directly on the GUI thread, queued to it from any other.
        QMetaObject::invokeMethod(
            qApp, [title, text] { QMessageBox::warning(nullptr, title, text, QMessageBox::Ok); }, Qt::AutoConnection);
    });
}

} // namespace HuemaroTray
