#include "Source/WideWrapLabel.h"

#include <QDebug>
#include <QResizeEvent>

inline namespace HuemaroTray {

namespace {

// Consecutive resizes that may ask the layout for more height.
constexpr int kResizeLimit = 10;

// The label's hint for its unwrapped text (wrapping only ever adds height),
// at least as high as the wrapped text last needed.
template <class LabelHint>
QSize unwrappedHint(WideWrapLabel* label, int minimumHeight, LabelHint labelHint)
{
    label->setWordWrap(false);
    QSize hint = labelHint();
    label->setWordWrap(true);
    if (minimumHeight > 0)
        hint.setHeight(qMax(hint.height(), minimumHeight));
    return hint;
}

} // namespace

WideWrapLabel::WideWrapLabel(QWidget* parent)
    : QLabel(parent)
{
    setWordWrap(true);
}

QSize WideWrapLabel::sizeHint() const
{
    return unwrappedHint(const_cast<WideWrapLabel*>(this), minimumHeight, [this] { return QLabel::sizeHint(); });
}

QSize WideWrapLabel::minimumSizeHint() const
{
    return unwrappedHint(const_cast<WideWrapLabel*>(this), minimumHeight, [this] { return QLabel::minimumSizeHint(); });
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

} // namespace HuemaroTray
