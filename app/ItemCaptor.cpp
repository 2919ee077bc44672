/*
 * Builds a still picture of a QML item's direct children and paints it as this item's content. A
 * capture grabs each child asynchronously and counts the grabs still outstanding. It composes the
 * picture once the last grab is ready. A counter numbers the captures, so callbacks from an
 * earlier or cleared capture do nothing.
 */
#include "ItemCaptor.h"

#include <QPainter>
#include <QQuickItemGrabResult>

#include <cmath>

inline namespace HuemaroApp {

ItemCaptor::ItemCaptor(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setFlag(QQuickItem::ItemHasContents, true);
}

void ItemCaptor::paint(QPainter* painter)
{
    if (!pixmap.isNull())
        painter->drawImage(QPointF(0, 0), pixmap);
}

void ItemCaptor::setSnapshot(const QImage& image)
{
    pixmap = image;
    // The item's size is the picture's.
    setImplicitSize(image.width(), image.height());
    setSize(QSizeF(image.width(), image.height()));
}

void ItemCaptor::onCaptureItem(QQuickItem* captureTarget)
{
    const quint64 capture = ++currentCapture;
    pendingGrabs.clear();
    grabsLeft = 0;
    if (!captureTarget) {
        setSnapshot(QImage());
        return;
    }
    // Sizes round to whole pixels: 99.6 by 40.4 becomes 100 by 40.
    targetSize = QSize(int(std::lround(captureTarget->width())), int(std::lround(captureTarget->height())));
    for (QQuickItem* child : captureTarget->childItems()) {
        const QSize childSize(int(std::lround(child->width())), int(std::lround(child->height())));
        if (childSize.isEmpty())
            continue;
        QSharedPointer<QQuickItemGrabResult> grab = child->grabToImage(childSize);
        if (!grab)
            continue; // not in a window yet: nothing of it is shown
        pendingGrabs << grab;
        ++grabsLeft;
        connect(grab.data(), &QQuickItemGrabResult::ready, this, [this, capture] {
            if (capture != currentCapture)
                return;
            --grabsLeft;
            composeWhenReady(capture);
        });
    }
    // When no child was grabbed the count is already zero, so a black picture of the target's size
    // is composed straight away.
    composeWhenReady(capture);
}

void ItemCaptor::composeWhenReady(quint64 capture)
{
    if (capture != currentCapture || grabsLeft > 0)
        return;
    QImage image(targetSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Children are drawn in childItems order, later ones over earlier ones.
    for (const auto& grab : qAsConst(pendingGrabs))
        painter.drawImage(QPointF(0, 0), grab->image());
    painter.end();
    pendingGrabs.clear();
    setSnapshot(image);
    update();
    emit sgCaptured();
}

void ItemCaptor::onClear()
{
    // Advancing the counter makes the callbacks of grabs still pending return without composing.
    ++currentCapture;
    pendingGrabs.clear();
    grabsLeft = 0;
    setSnapshot(QImage());
    update();
}

} // namespace HuemaroApp
