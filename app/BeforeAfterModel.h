// The sample photograph as it looks with a display profile: before the run
// (the cached profile) and after it (the new profile). The transformed image
// is published as a file URL for a QML Image.
#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

inline namespace HuemaroApp {

class BeforeAfterModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QUrl imageSource READ imageSource NOTIFY sgImageSourceChanged)
public:
    explicit BeforeAfterModel(QObject* parent = nullptr);

    QUrl imageSource() const { return source; }

    // The sample image in the QML folder's "video" folder.
    static QString sampleImagePath();

public slots:
    // Transforms the sample image with the profile; on success imageSource
    // names the result.
    void convertImageWithProfile(QString profileFullPath, bool isBefore);
    // Loads linear calibration curves for the display with that engine index.
    void updateBeforeImage(int monitorIndex);

signals:
    void sgImageSourceChanged();

private:
    QUrl source;
    // Makes every published URL differ, so that QML reloads a rewritten file.
    quint64 conversions = 0;
};

} // namespace HuemaroApp
