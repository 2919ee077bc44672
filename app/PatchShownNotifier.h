// Tells the QML when an item's latest look has reached the screen and the
// panel has settled on it, so that the instrument reads a patch only once it
// is shown. The views are QQuickWidgets: their scene is rendered off screen and
// reaches the screen when the widget's window is painted and flushed after that
// rendering; the X server has drawn the flushed frame once it answers a request
// sent after it; a real panel then needs a while to reach the new colour.
#pragma once

#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWidget;

inline namespace HuemaroApp {

class PatchShownNotifier : public QObject {
    Q_OBJECT
public:
    // The settle time comes from the program's settings.
    explicit PatchShownNotifier(QObject* parent = nullptr);

    // Waits for the item's next rendering, the flush of its view, the X
    // server's drawing of it and the settle time, then emits shown(). A newer
    // call replaces a waiting one. An item outside a shown QQuickWidget never
    // emits: nothing of it reaches the screen.
    Q_INVOKABLE void watch(QQuickItem* item);

    // Milliseconds between the drawn frame and shown(); negative values count as 0.
    int settleMs() const { return settle; }
    void setSettleMs(int ms);

signals:
    void shown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stopWaiting();
    // After the flush: the server's drawing, then the settle time.
    void frameFlushed(quint64 watch);

    QPointer<QQuickWidget> view;
    QMetaObject::Connection rendering;
    bool awaitingPaint = false;
    // Numbers the calls of watch(): a flush seen for an older call says nothing.
    quint64 watchCount = 0;
    int settle = 0;
};

} // namespace HuemaroApp
