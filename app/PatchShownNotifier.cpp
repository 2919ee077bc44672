#include "PatchShownNotifier.h"

#include <QApplication>
#include <QEvent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>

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

} // namespace

PatchShownNotifier::PatchShownNotifier(QObject* parent)
    : QObject(parent)
{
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
            this,
            [this, watch = watchCount] {
                if (watch == watchCount)
                    emit shown();
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

void PatchShownNotifier::stopWaiting()
{
    disconnect(rendering);
    awaitingPaint = false;
    if (view)
        view->removeEventFilter(this);
}

} // namespace HuemaroApp
