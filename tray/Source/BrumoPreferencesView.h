// The preferences dialog of one display model: the re-profiling reminder and,
// where the product monitors ambient light, the monitoring choice. Edits stay
// in the widgets until onAllAccepted hands them to the model (the reminder
// only when it differs from the model's); only the first view (display index
// 0) has OK and Cancel, which the tray applies to all.
#pragma once

#include "Source/PreferencePeriods.h"

#include <QDialog>

class QComboBox;
class QFrame;
class QPushButton;

inline namespace HuemaroTray {

class BrumoPreferencesModel;
class WrapCheckBox;
class WrapRadioButton;

class BrumoPreferencesView : public QDialog {
    Q_OBJECT
public:
    explicit BrumoPreferencesView(BrumoPreferencesModel* model, QWidget* parent = nullptr);

    void setDisplayIndex(int index);
    bool isFirstView() const { return firstView; }
    void setReminderText(const QString& text);
    void setAmbientGroupEnabled(bool enabled);
    // Centres the view on its display's screen (the primary one when that
    // screen does not exist), reloads the model and shows it.
    void showOnDisplay();

signals:
    void sgReprofileReminderAccepted(bool enabled, DisplayProfileReminderPeriod period);
    void sgAmbientLightMonitoringChanged(bool enabled, bool automaticCorrection, AmbientLightReminderPeriod period);

public slots:
    void onAllAccepted();
    void onAllRejected();
    void onModelChanged();
    void onReprofileIntervalChanged(int index);
    void onProfileSaveReminderChkBoxToggled(bool checked);
    void on_enableAmbientLightChkBox_toggled(bool checked);
    void on_rdoAutomaticallyCorrectForAmbient_toggled(bool checked);
    void on_rdoNotifyAboutAmbientChanges_toggled(bool checked);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildForm();
    void showReminder(bool enabled, int period);
    void showAmbient(bool enabled, bool automaticCorrection, int period);
    void showModelValues();
    void ambientControlsChanged();

    BrumoPreferencesModel* model;
    bool firstView = false;
    int displayIndex = 0;

    WrapCheckBox* profileSaveReminderChkBox = nullptr;
    QComboBox* cbProfileReminder = nullptr;
    QFrame* line_2 = nullptr;
    QWidget* ambientLightGroupWidget = nullptr;
    WrapCheckBox* enableAmbientLightChkBox = nullptr;
    QComboBox* measureAmbientFrequency = nullptr;
    WrapRadioButton* rdoAutomaticallyCorrectForAmbient = nullptr;
    WrapRadioButton* rdoNotifyAboutAmbientChanges = nullptr;
    QWidget* buttonBox = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;
};

} // namespace HuemaroTray
