#include "WrapButtons.h"

#include "ProductVariant.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>

namespace {

// Clicks on the label or the indicator of an enabled button act on the
// button: a release toggles it, a press or double click only counts as taken.
bool filterClick(QAbstractButton* button, QObject* label, QObject* indicator, QObject* watched, QEvent* event)
{
    if (!button->isEnabled() || (watched != label && watched != indicator))
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        button->toggle();
        emit button->released();
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        return false;
    }
}

} // namespace

WrapCheckBox::WrapCheckBox(QWidget* parent)
    : QCheckBox(parent)
    , textLabel(new WideWrapLabel(this))
    , mark(new QCheckBox(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(mark);
    if (ProductVariant::isVuProfilerProduct()) {
        row->setSpacing(0);
        row->addWidget(textLabel);
    } else {
        row->setSpacing(5);
        row->addWidget(textLabel, 1);
    }
    mark->installEventFilter(this);
    textLabel->installEventFilter(this);
}

void WrapCheckBox::setWrappedText(const QString& text)
{
    textLabel->setText(text);
    setText(text);
}

bool WrapCheckBox::eventFilter(QObject* watched, QEvent* event)
{
    return filterClick(this, textLabel, mark, watched, event);
}

void WrapCheckBox::mousePressEvent(QMouseEvent* event)
{
    event->ignore();
}

void WrapCheckBox::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}

void WrapCheckBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->ignore();
}

void WrapCheckBox::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}

void WrapCheckBox::paintEvent(QPaintEvent*)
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
    : QRadioButton(parent)
    , textLabel(new WideWrapLabel(this))
    , mark(new QRadioButton(this))
{
    // Not part of the outer buttons' group.
    mark->setAutoExclusive(false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(mark);
    row->addWidget(textLabel, 1);
    mark->installEventFilter(this);
    textLabel->installEventFilter(this);
}

void WrapRadioButton::setWrappedText(const QString& text)
{
    textLabel->setText(text);
    setText(text);
}

bool WrapRadioButton::eventFilter(QObject* watched, QEvent* event)
{
    return filterClick(this, textLabel, mark, watched, event);
}

void WrapRadioButton::mousePressEvent(QMouseEvent* event)
{
    event->ignore();
}

void WrapRadioButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->ignore();
}

void WrapRadioButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->ignore();
}

void WrapRadioButton::mouseMoveEvent(QMouseEvent* event)
{
    event->ignore();
}

void WrapRadioButton::paintEvent(QPaintEvent*)
{
}

void WrapRadioButton::checkStateSet()
{
    mark->setChecked(isChecked());
}

void WrapRadioButton::nextCheckState()
{
    mark->setChecked(isChecked());
}
