// The tray's own message window: a small frameless, semi-transparent pop-up
// near the top right-hand corner of the first screen, with a close button, a
// title and a text, shown without taking the keyboard focus. A press on it
// (outside the close button) hides it and reports the click.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;

inline namespace HuemaroTray {

class BrumoNotification : public QFrame {
    Q_OBJECT
public:
    BrumoNotification();

    virtual void showMessage(const QString& title, const QString& text);
    // Builds widgets, look and position; called once before the first message.
    virtual void setUpContents();

    QString title() const;
    QString text() const;

signals:
    void sgNotificationClicked();

public slots:
    void hideNotification();

protected:
    virtual void applyTextColour();
    void setTextColour(Qt::GlobalColor colour);
    bool event(QEvent* event) override;

private:
    QLabel* titleLabel = nullptr;
    QLabel* textLabel = nullptr;
};

} // namespace HuemaroTray
