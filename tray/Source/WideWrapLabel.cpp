#include "WideWrapLabel.h"

#include <QDebug>
#include <QResizeEvent>

namespace {

// Consecutive resizes that may ask the layout for more height.
constexpr int kResizeLimit = 10;

} // namespace

WideWrapLabel::WideWrapLabel(QWidget* parent)
    : QLabel(parent)
{
    setWordWrap(true);
}

QSize WideWrapLabel::sizeHint() const
{
    // The hint of the unwrapped text; wrapping only ever adds height.
    auto* self = const_cast<WideWrapLabel*>(this);
    self->setWordWrap(false);
    QSize hint = QLabel::sizeHint();
    self->setWordWrap(true);
    if (minimumHeight > 0)
        hint.setHeight(qMax(hint.height(), minimumHeight));
    return hint;
}

QSize WideWrapLabel::minimumSizeHint() const
{
    auto* self = const_cast<WideWrapLabel*>(this);
    self->setWordWrap(false);
    QSize hint = QLabel::minimumSizeHint();
    self->setWordWrap(true);
    if (minimumHeight > 0)
        hint.setHeight(qMax(hint.height(), minimumHeight));
    return hint;
}

int WideWrapLabel::heightForWidth(int width) const
{
    const int height = QLabel::heightForWidth(width);
    return minimumHeight > 0 && height < minimumHeight ? minimumHeight : height;
}

void WideWrapLabel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int needed = QLabel::heightForWidth(event->size().width());
    minimumHeight = needed;
    const int count = resizeCount++;
    if (count < kResizeLimit && event->size().height() < needed) {
        updateGeometry();
        return;
    }
    if (resizeCount >= kResizeLimit)
        qDebug() << "WideWrapLabel layout recursion warning: this(" << this << ")";
    resizeCount = 0;
}
