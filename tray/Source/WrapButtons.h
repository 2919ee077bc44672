// A check box and a radio button whose text wraps: an indicator-only button
// beside a WideWrapLabel, together behaving as the one outer button. Callers
// set the text on label() and as the button's own text; only the label
// shows it.
#pragma once

#include "WideWrapLabel.h"

#include <QCheckBox>
#include <QRadioButton>

class WrapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrapCheckBox(QWidget* parent = nullptr);

    WideWrapLabel* label() const { return textLabel; }
    QCheckBox* indicator() const { return mark; }
    // The label's and the button's text.
    void setWrappedText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    WideWrapLabel* textLabel;
    QCheckBox* mark;
};

class WrapRadioButton : public QRadioButton {
    Q_OBJECT
public:
    explicit WrapRadioButton(QWidget* parent = nullptr);

    WideWrapLabel* label() const { return textLabel; }
    QRadioButton* indicator() const { return mark; }
    void setWrappedText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void checkStateSet() override;
    void nextCheckState() override;

private:
    WideWrapLabel* textLabel;
    QRadioButton* mark;
};
