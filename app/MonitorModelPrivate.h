// The state behind every MonitorModel: the displays that the profile-building
// engine reports, one full-screen window with one Qt Quick view per screen (at
// most four), the program settings that the QML edits, which screen shows the
// main view, and the restore of the display's profile when the program quits.
#pragma once

#include <QList>
#include <QMultiMap>
#include <QObject>
#include <QVector>

class QQuickWidget;
class QScreen;
class QWidget;

inline namespace HuemaroApp {

class MonitorModel;

class MonitorModelPrivate : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxMonitors = 4;

    // The one shared state, made on first use (an application object must
    // exist) and deleted when the application object goes.
    static MonitorModelPrivate* instance();
    ~MonitorModelPrivate() override;

    // Loads the settings, builds the display list and opens the windows and
    // views. Runs once.
    void createViews();
    // Fills the display list from the engine; false (and an empty list) when
    // the engine gives none.
    bool buildDisplayList();

    bool swapAllowed() const { return swapIsAllowed; }
    void setSwapAllowed(bool allowed);
    double viewerEffect() const { return effect; }
    void setViewerEffect(double value);
    int numMonitors() const { return monitorCount; }
    int profileVersion() const { return iccVersion; }
    void setProfileVersion(int version) { iccVersion = version; }
    int reminder() const { return reminderWeeks; }
    void setReminder(int weeks) { reminderWeeks = weeks; }
    bool autoUpdate() const { return checkForUpdates; }
    void setAutoUpdate(bool check) { checkForUpdates = check; }
    int currentIndex() const { return mainScreen; }

    const QList<QObject*>& displays() const { return displayList; }
    const QVector<QWidget*>& windows() const { return windowList; }
    const QVector<QQuickWidget*>& views() const { return viewList; }
    QList<MonitorModel*> modelsAt(int index) const { return models.values(index); }

    // Files the model under index (once per model; a later call moves it).
    void registerModel(MonitorModel* model, int index);
    // Moves the main view to the screen index; the windows stay.
    void makePrimary(int index);
    // The engine's display index for a screen index: the display shown on the
    // output of that name, else the display at the same place in the list.
    int displayIndexForScreen(int screenIndex) const;
    int calMatrixForCurrentDisplay() const;
    QString displayNameForIndex(int displayIndex) const;
    void saveSettings();
    // Connects the application's focus changes to onFocusChanged, once.
    void hookFocusChanges();

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    // Puts the display's profile back as it should be after the run; the
    // second and later calls do nothing.
    void quitApp();
    void onFocusChanged(QWidget* oldWidget, QWidget* newWidget);

signals:
    void sgSwapAllowedChanged();
    void sgViewerEffectChanged();
    void sgNumMonitorsChanged();

private:
    MonitorModelPrivate();

    void loadSettings();
    // Deletes the windows with their views; the program ends.
    void closeViews();
    QQuickWidget* createView(int screenIndex);
    // Puts views[index] into windows[index] and sizes its root item to the screen.
    void placeView(int index);
    void unregisterModel(QObject* model);
    QScreen* screenAt(int index) const;

    bool swapIsAllowed = false;
    double effect = 1.0;
    int monitorCount = 0;
    int iccVersion = 0;
    int reminderWeeks = 1;
    bool checkForUpdates = true;
    QVector<QQuickWidget*> viewList;
    QVector<QWidget*> windowList;
    QMultiMap<int, MonitorModel*> models;
    QList<QObject*> displayList;
    int unnamedDisplays = 0;
    int mainScreen = 0;
    bool focusHooked = false;
    bool viewsCreated = false;
    bool restored = false;
};

} // namespace HuemaroApp
