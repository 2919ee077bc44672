#include "PatchShownNotifier.h"

#include "HMLiteSettings.h"
#include "Logger.h"

#include <QApplication>
#include <QEvent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>

inline namespace HuemaroApp {

namespace {

// The widget that shows the off-screen window's scene.
QQuickWidget* viewShowing(const QQuickWindow* window)
{
    if (!window)
        return nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* view = qobject_cast<QQuickWidget*>(widget);
        if (view && view->quickWindow() == window)
            return view;
    }
    return nullptr;
}

// Returns once the X server has handled every request the program sent
// before: an answer comes only after them, the drawing of the flushed frame
// included. Without X (the offscreen platform) nothing reaches a screen.
void waitForTheServer()
{
    if (!QX11Info::isPlatformX11())
        return;
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection)
        return;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

} // namespace

PatchShownNotifier::PatchShownNotifier(QObject* parent)
    : QObject(parent)
{
    setSettleMs(HMLiteSettings::instance()->intValue(QLatin1String(HMLiteSettings::kPatchSettleTime),
                                                     HMLiteSettings::kPatchSettleTimeDefault));
    appLog()->info(QStringLiteral("A patch settles %1 ms on the screen before it is measured").arg(settle));
}

void PatchShownNotifier::setSettleMs(int ms)
{
    settle = qBound(0, ms, HMLiteSettings::kPatchSettleTimeMaximum);
}

void PatchShownNotifier::watch(QQuickItem* item)
{
    stopWaiting();
    ++watchCount;
    QQuickWindow* window = item ? item->window() : nullptr;
    view = viewShowing(window);
    if (!view)
        return;
    // A paint of the view before this rendering would still show the old scene.
    rendering = connect(window, &QQuickWindow::afterRendering, this, [this] {
        disconnect(rendering);
        awaitingPaint = true;
        // Qt Quick's software renderer repaints only what changed, and a patch
        // of the same colour changes nothing: ask for the paint in any case.
        if (view)
            view->update();
    });
    view->installEventFilter(this);
    // The same colour again changes nothing in the scene: render anyway.
    window->update();
}

bool PatchShownNotifier::eventFilter(QObject* watched, QEvent* event)
{
    if (awaitingPaint && watched == view && event->type() == QEvent::Paint) {
        stopWaiting();
        // The paint is part of the window's repaint, which flushes to the screen
        // once every widget has painted; a queued call runs after that.
        QMetaObject::invokeMethod(
            this, [this, watch = watchCount] { frameFlushed(watch); }, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void PatchShownNotifier::frameFlushed(quint64 watch)
{
    if (watch != watchCount)
        return;
    waitForTheServer();
    // A panel reaches a new colour gradually; a reading before it settles
    // would mix in the colour before. A newer watch() makes this one void.
    QTimer::singleShot(settle, this, [this, watch] {
        if (watch == watchCount)
            emit shown();
    });
}

void PatchShownNotifier::stopWaiting()
{
    disconnect(rendering);
    awaitingPaint = false;
    if (view)
        view->removeEventFilter(this);
}

} // namespace HuemaroApp
