// Tells the QML when an item's latest look has reached the screen, so that the
// instrument reads a patch only once it is shown. The views are QQuickWidgets:
// their scene is rendered off screen and reaches the screen when the widget's
// window is painted and flushed after that rendering.
#pragma once

#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWidget;

inline namespace HuemaroApp {

class PatchShownNotifier : public QObject {
    Q_OBJECT
public:
    explicit PatchShownNotifier(QObject* parent = nullptr);

    // Waits for the item's next rendering and the flush of its view, then
    // emits shown(). A newer call replaces a waiting one. An item outside a
    // shown QQuickWidget never emits: nothing of it reaches the screen.
    Q_INVOKABLE void watch(QQuickItem* item);

signals:
    void shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopWaiting();

    QPointer<QQuickWidget> view;
    QMetaObject::Connection rendering;
    bool awaitingPaint = false;
    // Numbers the calls of watch(): a flush seen for an older call says nothing.
    quint64 watchCount = 0;
};

} // namespace HuemaroApp
