/*
 * A frameless, three-quarter-opaque panel near the top right of the first screen, with a close
 * button, a title and a text in white. setUpContents must run before showMessage or setTextColour,
 * which use the labels unchecked; title and text answer empty until then. A click on the close
 * button hides the panel; a mouse press on the frame hides it and emits sgNotificationClicked.
 */
#include "Source/BrumoNotification.h"

#include "Common/TrayDataFolders.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

inline namespace HuemaroTray {

namespace {

constexpr int kWidth = 325;
constexpr int kHeight = 130;
constexpr int kCloseButtonSize = 28;

} // namespace

BrumoNotification::BrumoNotification()
    : QFrame(nullptr, Qt::FramelessWindowHint)
{
    // Starts hidden; nothing is built until setUpContents.
    hide();
}

void BrumoNotification::setUpContents()
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* closeButton = new QPushButton;
    closeButton->setFixedSize(kCloseButtonSize, kCloseButtonSize);
    closeButton->setIcon(QIcon(TrayDataFolders::images() + QStringLiteral("/CloseButton.png")));
    titleLabel = new QLabel;
    titleLabel->setWordWrap(true);
    textLabel = new QLabel;
    textLabel->setWordWrap(true);
    // Runs only after both labels exist, because setTextColour writes their palettes.
    applyTextColour();

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(closeButton);
    titleRow->addWidget(titleLabel);
    auto* textRow = new QHBoxLayout;
    textRow->setContentsMargins(25, 0, 0, 0);
    textRow->addWidget(textLabel);
    auto* rows = new QVBoxLayout;
    rows->addLayout(titleRow);
    rows->addLayout(textRow);
    setLayout(rows);

    setObjectName(QStringLiteral("notificationContainer"));
    setStyleSheet(QStringLiteral("*#notificationContainer   {                   \t\t\t\t  border-radius: 9px;"
                                 "         \t\t\t\t  border : 2px solid white    \t\t\t\t  color: rgb(255, "
                                 "255, 255)   \t\t\t\t  }"));

    // Screen 0's area without panels; the right edge 12 pixels inside it.
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With no screen, a 1024 by 768 area at the origin is used.
    const QRect area = screens.isEmpty() ? QRect(0, 0, 1024, 768) : screens.first()->availableGeometry();
    const int span = area.right() - area.left();
    // Uses the width minus one and ignores the area's left and top offsets: a 1920-wide area gives
    // x 1583 to 1907 and y 25 to 154, which is 325 by 130.
    setGeometry(QRect(QPoint(span - 336, 25), QPoint(span - 12, 154)));
    adjustSize();
    // Fixed after adjustSize, so the layout cannot change the panel from 325 by 130.
    setFixedSize(kWidth, kHeight);
    setWindowOpacity(0.75);
    connect(closeButton, &QPushButton::clicked, this, &BrumoNotification::hideNotification);
}

void BrumoNotification::showMessage(const QString& title, const QString& text)
{
    textLabel->setText(text);
    titleLabel->setText(title);
    // Setting window flags hides a widget in Qt, so the flags are set before show.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    setAttribute(Qt::WA_ShowWithoutActivating);
    show();
    clearFocus();
}

QString BrumoNotification::title() const
{
    return titleLabel ? titleLabel->text() : QString();
}

QString BrumoNotification::text() const
{
    return textLabel ? textLabel->text() : QString();
}

void BrumoNotification::hideNotification()
{
    hide();
}

void BrumoNotification::applyTextColour()
{
    setTextColour(Qt::white);
}

void BrumoNotification::setTextColour(Qt::GlobalColor colour)
{
    QPalette palette = titleLabel->palette();
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(colour, Qt::SolidPattern));
    titleLabel->setPalette(palette);
    textLabel->setPalette(palette);
}

bool BrumoNotification::event(QEvent* e)
{
    // True marks the press as handled, so QFrame never sees it.
    if (e->type() == QEvent::MouseButtonPress) {
        hide();
        emit sgNotificationClicked();
        return true;
    }
    return QFrame::event(e);
}

} // namespace HuemaroTray
