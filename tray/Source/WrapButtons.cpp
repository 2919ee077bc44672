#include "Source/WrapButtons.h"

#include "Common/ProductVariant.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>

inline namespace HuemaroTray {

template <class Button>
WrapButtonBase<Button>::WrapButtonBase(QWidget* parent, int spacing, int labelStretch)
    : Button(parent)
    , textLabel(new WideWrapLabel(this))
    , mark(new Button(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    row->addWidget(mark);
    row->addWidget(textLabel, labelStretch);
    mark->installEventFilter(this);
    textLabel->installEventFilter(this);
}

template <class Button>
void WrapButtonBase<Button>::setWrappedText(const QString& text)
{
    textLabel->setText(text);
    this->setText(text);
}

// Clicks on the label or the indicator of an enabled button act on the
// button: a release toggles it, a press or double click only counts as taken.
template <class Button>
bool WrapButtonBase<Button>::eventFilter(QObject* watched, QEvent* event)
{
    if (!this->isEnabled() || (watched != textLabel && watched != mark))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        this->toggle();
        emit this->released();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

template <class Button>
void WrapButtonBase<Button>::mousePressEvent(QMouseEvent* event)
{
    event->ignore();
}

template <class Button>
void WrapButtonBase<Button>::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}

template <class Button>
void WrapButtonBase<Button>::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->ignore();
}

template <class Button>
void WrapButtonBase<Button>::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}

template <class Button>
void WrapButtonBase<Button>::paintEvent(QPaintEvent*)
{
}

template class WrapButtonBase<QCheckBox>;
template class WrapButtonBase<QRadioButton>;

// The VuProfiler products set the label right beside the indicator, at its
// own width.
WrapCheckBox::WrapCheckBox(QWidget* parent)
    : WrapButtonBase(parent, ProductVariant::isVuProfilerProduct() ? 0 : 5,
                     ProductVariant::isVuProfilerProduct() ? 0 : 1)
{
}

void WrapCheckBox::checkStateSet()
{
    QCheckBox::checkStateSet();
    mark->setCheckState(checkState());
}

void WrapCheckBox::nextCheckState()
{
    QCheckBox::nextCheckState();
    mark->setCheckState(checkState());
}

WrapRadioButton::WrapRadioButton(QWidget* parent)
    : WrapButtonBase(parent, 0, 1)
{
    // Not part of the outer buttons' group.
    mark->setAutoExclusive(false);
}

void WrapRadioButton::checkStateSet()
{
    mark->setChecked(isChecked());
}

void WrapRadioButton::nextCheckState()
{
    mark->setChecked(isChecked());
}

} // namespace HuemaroTray
