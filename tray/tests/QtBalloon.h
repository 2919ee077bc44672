// Qt's own balloon, which shows a tray message when no notification service
// takes it: whether one is up, and what it says.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QWidget>

inline QWidget* visibleBalloon()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && qstrcmp(widget->metaObject()->className(), "QBalloonTip") == 0)
            return widget;
    return nullptr;
}

inline QString balloonText(QWidget* balloon)
{
    QStringList texts;
    for (const QLabel* label : balloon->findChildren<QLabel*>())
        texts.append(label->text());
    return texts.join(QLatin1Char('\n'));
}
