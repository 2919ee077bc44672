// A QML item that freezes a part of the scene: it takes a snapshot of another
// item's direct children and paints it.
#pragma once

#include <QImage>
#include <QList>
#include <QQuickPaintedItem>
#include <QSharedPointer>

class QQuickItem;
class QQuickItemGrabResult;

inline namespace HuemaroApp {

class ItemCaptor : public QQuickPaintedItem {
    Q_OBJECT
public:
    explicit ItemCaptor(QQuickItem* parent = nullptr);

    void paint(QPainter* painter) override;

    // The snapshot; null when there is none.
    QImage snapshot() const { return pixmap; }

public slots:
    // A black picture of the target's size with each direct child drawn at
    // its origin (the target itself is not drawn); a null target drops the
    // snapshot. The children are grabbed from the scene, so the snapshot
    // arrives with sgCaptured once they have been rendered.
    void onCaptureItem(QQuickItem* captureTarget);
    void onClear();

signals:
    void sgCaptured();

private:
    void setSnapshot(const QImage& image);
    void composeWhenReady(quint64 capture);

    QImage pixmap;
    QSize targetSize;
    QList<QSharedPointer<QQuickItemGrabResult>> pendingGrabs;
    int grabsLeft = 0;
    // Results of an older capture are dropped.
    quint64 currentCapture = 0;
};

} // namespace HuemaroApp
