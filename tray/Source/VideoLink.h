// Opens a training-video page once the request for it has come back, or
// tells the user that the maker's servers cannot be reached.
#pragma once

#include <QObject>
#include <QString>

class QProgressDialog;
class QWidget;

inline namespace HuemaroTray {

class VideoLink : public QObject {
    Q_OBJECT
public:
    // Neither the dialog nor the parent is owned.
    VideoLink(const QString& address, QProgressDialog* progress, QWidget* messageParent, QObject* parent = nullptr);

public slots:
    void onVideoRequestFinished(bool success);
    // Drops the pending request.
    void onVideoCancel();

private:
    QString address;
    QProgressDialog* progress;
    QWidget* messageParent;
};

} // namespace HuemaroTray
