/*
 * Finishes a pending training-video request: on success the stored address opens in the desktop's
 * default handler, otherwise an error box appears over the given widget. In both cases the
 * progress dialog is first set to 2 and hidden. Cancelling makes NetworkLaunchManager recreate its
 * manager.
 */
#include "Source/VideoLink.h"

#include "Source/NetworkLaunchManager.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QProgressDialog>
#include <QUrl>

inline namespace HuemaroTray {

VideoLink::VideoLink(const QString& videoAddress, QProgressDialog* progressDialog, QWidget* parentWidget,
                     QObject* parent)
    : QObject(parent)
    , address(videoAddress)
    , progress(progressDialog)
    , messageParent(parentWidget)
{
}

void VideoLink::onVideoRequestFinished(bool success)
{
    progress->setValue(2);
    progress->hide();
    if (success) {
        QDesktopServices::openUrl(QUrl(address));
        return;
    }
    // Not modal: the tray's own timers go on while it shows.
    auto* box = new QMessageBox(QMessageBox::Information, tr("Error"),
                                tr("There was a problem connecting to Calvora servers. Please try again later. "
                                   "Training videos can be also found on the Vu solutions DVD."),
                                QMessageBox::Ok, messageParent);
    // Each failure creates a new heap box, and deleting it on close stops closed boxes piling up
    // under the parent.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void VideoLink::onVideoCancel()
{
    NetworkLaunchManager::instance().recreateManager();
}

} // namespace HuemaroTray
