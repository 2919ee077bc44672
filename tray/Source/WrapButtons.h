// A check box and a radio button whose text wraps: an indicator-only button
// beside a WideWrapLabel, together behaving as the one outer button. Callers
// set the text on label() and as the button's own text; only the label
// shows it.
#pragma once

#include "Source/WideWrapLabel.h"

#include <QCheckBox>
#include <QRadioButton>

inline namespace HuemaroTray {

// What both buttons share: the indicator (a button of the same kind) and the
// label, whose clicks act on the outer button; the outer button itself takes
// no mouse events and paints nothing.
template <class Button>
class WrapButtonBase : public Button {
public:
    WideWrapLabel* label() const { return textLabel; }
    Button* indicator() const { return mark; }
    // The label's and the button's text.
    void setWrappedText(const QString& text);

protected:
    // The label follows the indicator, `spacing` apart, with that stretch.
    WrapButtonBase(QWidget* parent, int spacing, int labelStretch);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    WideWrapLabel* const textLabel;
    Button* const mark;
};

class WrapCheckBox : public WrapButtonBase<QCheckBox> {
    Q_OBJECT
public:
    explicit WrapCheckBox(QWidget* parent = nullptr);

protected:
    void checkStateSet() override;
    void nextCheckState() override;
};

class WrapRadioButton : public WrapButtonBase<QRadioButton> {
    Q_OBJECT
public:
    explicit WrapRadioButton(QWidget* parent = nullptr);

protected:
    void checkStateSet() override;
    void nextCheckState() override;
};

} // namespace HuemaroTray
