/*
 * Shows and edits one BrumoPreferencesModel's reminder and ambient-light settings in a fixed-width
 * dialog built in code. showReminder and showAmbient put values into the controls with the
 * controls' signals blocked. Because of that, the toggle and selection handlers can call them to
 * re-render without recursing. onAllAccepted emits the chosen values through
 * sgReprofileReminderAccepted and sgAmbientLightMonitoringChanged, while onAllRejected discards
 * edits by redrawing the model's values. showOnDisplay reloads the model before each showing and
 * centres the dialog on the screen at its display index.
 */
#include "Source/BrumoPreferencesView.h"

#include "device/AmbientMonitorIntervals.h"

#include "Source/BrumoPreferencesModel.h"
#include "Common/ProductVariant.h"
#include "Common/Utilities.h"
#include "Source/WrapButtons.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QVBoxLayout>

inline namespace HuemaroTray {

namespace {

QString formText(const char* text)
{
    // Strings are translated in the BrumoPreferences context, the same name the dialog gets as its
    // object name.
    return QCoreApplication::translate("BrumoPreferences", text);
}

QFrame* horizontalLine(QWidget* parent, const char* name)
{
    auto* line = new QFrame(parent);
    line->setObjectName(QLatin1String(name));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setStyleSheet(QStringLiteral("imageline"));
    return line;
}

QLabel* sectionTitle(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    QFont font = label->font();
    font.setBold(true);
    font.setWeight(75);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("noneexpandablebutton"));
    return label;
}

// QMap iterates by ascending key, so the items appear in key order and each carries its key as
// item data, which the handlers read back through currentData.
void fill(QComboBox* box, const QMap<int, QString>& labels)
{
    box->clear();
    for (auto it = labels.cbegin(); it != labels.cend(); ++it)
        box->addItem(it.value(), it.key());
}

} // namespace

BrumoPreferencesView::BrumoPreferencesView(BrumoPreferencesModel* preferencesModel, QWidget* parent)
    : QDialog(parent)
    , model(preferencesModel)
{
    buildForm();
    // The title bar is left with no close button, no help button and no system menu.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint)
                   & ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint | Qt::WindowSystemMenuHint));
    fill(cbProfileReminder, PreferencePeriods::reminderPeriodLabels(utilitiesInstance()->productId()));
    // The VuProfiler product lists no five-minute choice, as the model's clamped also assumes.
    fill(measureAmbientFrequency, ProductVariant::isVuProfilerProduct() ? ambientMonitorIntervalLabelsNoFiveMinutes()
                                                                        : ambientMonitorIntervalLabels());
    // Sixty minutes is preselected; showModelValues right after replaces it with the model's
    // interval.
    measureAmbientFrequency->setCurrentIndex(measureAmbientFrequency->findData(int(AmbientEvery60Minutes)));
    showModelValues();
    // The buttons emit the dialog's accepted and rejected signals directly instead of calling
    // accept or reject, so a click does not by itself close the dialog.
    connect(okButton, &QPushButton::clicked, this, &QDialog::accepted);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::rejected);
    // Only the reminder controls are connected by hand; the ambient controls reach their handlers
    // through connectSlotsByName in buildForm.
    connect(profileSaveReminderChkBox, &QAbstractButton::toggled, this,
            &BrumoPreferencesView::onProfileSaveReminderChkBoxToggled);
    connect(cbProfileReminder, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &BrumoPreferencesView::onReprofileIntervalChanged);
}

void BrumoPreferencesView::buildForm()
{
    setObjectName(QStringLiteral("BrumoPreferences"));
    // Width is held at 625; height may vary between 120 and 360.
    resize(625, 360);
    setMinimumSize(625, 120);
    setMaximumSize(625, 360);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    setStyleSheet(QStringLiteral("setuppage"));
    setWindowTitle(formText("Preferences"));
    setStatusTip(formText("RO; Display Save Page - background"));

    auto* verticalLayout_5 = new QVBoxLayout(this);
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    auto* verticalLayout_3 = new QVBoxLayout;
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_5->addLayout(verticalLayout_3);

    auto* reminderLayout = new QVBoxLayout;
    reminderLayout->setObjectName(QStringLiteral("ProfileReminderVLayout"));
    reminderLayout->setSpacing(10);
    reminderLayout->setContentsMargins(-1, -1, -1, 10);
    reminderLayout->addWidget(sectionTitle(this, "ProfileReminderOptions", formText("Profile Reminder:")));
    auto* horizontalLayout_3 = new QHBoxLayout;
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setSpacing(0);
    horizontalLayout_3->setContentsMargins(25, -1, -1, -1);
    profileSaveReminderChkBox = new WrapCheckBox(this);
    profileSaveReminderChkBox->setObjectName(QStringLiteral("profileSaveReminderChkBox"));
    profileSaveReminderChkBox->setWrappedText(formText("Remind me to re-profile this display every"));
    cbProfileReminder = new QComboBox(this);
    cbProfileReminder->setObjectName(QStringLiteral("cbProfileReminder"));
    cbProfileReminder->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    cbProfileReminder->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    horizontalLayout_3->addWidget(profileSaveReminderChkBox);
    horizontalLayout_3->addItem(new QSpacerItem(30, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    horizontalLayout_3->addWidget(cbProfileReminder);
    horizontalLayout_3->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    reminderLayout->addLayout(horizontalLayout_3);
    verticalLayout_3->addLayout(reminderLayout);

    line_2 = horizontalLine(this, "line_2");
    verticalLayout_3->addWidget(line_2);

    ambientLightGroupWidget = new QWidget(this);
    ambientLightGroupWidget->setObjectName(QStringLiteral("ambientLightGroupWidget"));
    auto* ambientLayout = new QVBoxLayout(ambientLightGroupWidget);
    ambientLayout->setObjectName(QStringLiteral("AmbientLightVLayout"));
    ambientLayout->setContentsMargins(-1, 15, -1, -1);
    ambientLayout->addWidget(
        sectionTitle(ambientLightGroupWidget, "AmbientLightOptions", formText("Ambient Light Monitoring:")));
    auto* verticalLayout_2 = new QVBoxLayout;
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(25, 12, -1, 0);
    auto* ambientRow = new QHBoxLayout;
    ambientRow->setObjectName(QStringLiteral("ambientHorizontalLayout"));
    ambientRow->setSpacing(15);
    enableAmbientLightChkBox = new WrapCheckBox(ambientLightGroupWidget);
    enableAmbientLightChkBox->setObjectName(QStringLiteral("enableAmbientLightChkBox"));
    enableAmbientLightChkBox->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    enableAmbientLightChkBox->setWrappedText(formText("Enable ambient light monitoring and check every"));
    measureAmbientFrequency = new QComboBox(ambientLightGroupWidget);
    measureAmbientFrequency->setObjectName(QStringLiteral("measureAmbientFrequency"));
    measureAmbientFrequency->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ambientRow->addWidget(enableAmbientLightChkBox);
    ambientRow->addWidget(measureAmbientFrequency);
    ambientRow->addItem(new QSpacerItem(40, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    verticalLayout_2->addLayout(ambientRow);
    auto* radioLayout = new QVBoxLayout;
    radioLayout->setObjectName(QStringLiteral("verticalLayout"));
    radioLayout->setSpacing(2);
    radioLayout->setContentsMargins(35, 6, -1, -1);
    rdoAutomaticallyCorrectForAmbient = new WrapRadioButton(ambientLightGroupWidget);
    rdoAutomaticallyCorrectForAmbient->setObjectName(QStringLiteral("rdoAutomaticallyCorrectForAmbient"));
    rdoAutomaticallyCorrectForAmbient->setWrappedText(
        formText("Monitor & automatically correct for ambient light changes"));
    rdoNotifyAboutAmbientChanges = new WrapRadioButton(ambientLightGroupWidget);
    rdoNotifyAboutAmbientChanges->setObjectName(QStringLiteral("rdoNotifyAboutAmbientChanges"));
    rdoNotifyAboutAmbientChanges->setWrappedText(
        formText("Monitor & notify me about significant ambient light changes"));
    radioLayout->addWidget(rdoAutomaticallyCorrectForAmbient);
    radioLayout->addWidget(rdoNotifyAboutAmbientChanges);
    verticalLayout_2->addLayout(radioLayout);
    verticalLayout_2->addItem(new QSpacerItem(13, 13, QSizePolicy::Minimum, QSizePolicy::Expanding));
    ambientLayout->addLayout(verticalLayout_2);
    verticalLayout_3->addWidget(ambientLightGroupWidget);

    verticalLayout_3->addWidget(horizontalLine(this, "line"));

    auto* buttonBoxLayout = new QHBoxLayout;
    buttonBoxLayout->setObjectName(QStringLiteral("buttonBoxLayout"));
    buttonBox = new QWidget(this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    buttonBox->setMinimumSize(10, 0);
    auto* horizontalLayout = new QHBoxLayout(buttonBox);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    okButton = new QPushButton(formText("&OK"), buttonBox);
    okButton->setObjectName(QStringLiteral("okButton"));
    cancelButton = new QPushButton(formText("&Cancel"), buttonBox);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    horizontalLayout->addWidget(okButton);
    horizontalLayout->addWidget(cancelButton);
    buttonBoxLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttonBoxLayout->addWidget(buttonBox);
    buttonBoxLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_3->addLayout(buttonBoxLayout);

    // This must come after all children exist. It wires the on_<objectName>_<signal> slots by the
    // object names set above, so renaming enableAmbientLightChkBox or either radio button silently
    // unhooks its handler.
    QMetaObject::connectSlotsByName(this);
}

void BrumoPreferencesView::setDisplayIndex(int index)
{
    displayIndex = index;
    // Index 0 turns firstView on for good; no other index turns it off.
    if (index == 0)
        firstView = true;
}

void BrumoPreferencesView::setReminderText(const QString& text)
{
    profileSaveReminderChkBox->setWrappedText(text);
}

void BrumoPreferencesView::setAmbientGroupEnabled(bool enabled)
{
    ambientLightGroupWidget->setEnabled(enabled);
}

void BrumoPreferencesView::showReminder(bool enabled, int period)
{
    // Blocking keeps setChecked and setCurrentIndex from firing the toggle and index handlers,
    // which call back into this method.
    const QSignalBlocker blockBox(profileSaveReminderChkBox);
    const QSignalBlocker blockList(cbProfileReminder);
    profileSaveReminderChkBox->setChecked(enabled);
    cbProfileReminder->setEnabled(enabled);
    const QString label = PreferencePeriods::reminderPeriodLabels(utilitiesInstance()->productId()).value(period);
    // A period without a label in this product's list leaves no item chosen. currentData then
    // becomes invalid, which the toggle handler and onAllAccepted both read as keeping the model's
    // period.
    cbProfileReminder->setCurrentIndex(label.isEmpty() ? -1 : cbProfileReminder->findText(label, Qt::MatchExactly));
}

void BrumoPreferencesView::showAmbient(bool enabled, bool automaticCorrection, int period)
{
    // The frequency list is not blocked; only the check box and the radio buttons have handlers
    // that call back here.
    const QSignalBlocker blockBox(enableAmbientLightChkBox);
    const QSignalBlocker blockAutomatic(rdoAutomaticallyCorrectForAmbient);
    const QSignalBlocker blockNotify(rdoNotifyAboutAmbientChanges);
    // The radio buttons and the list follow the check box: with monitoring off they keep their
    // state but cannot be changed.
    rdoAutomaticallyCorrectForAmbient->setEnabled(enabled);
    rdoNotifyAboutAmbientChanges->setEnabled(enabled);
    measureAmbientFrequency->setEnabled(enabled);
    enableAmbientLightChkBox->setChecked(enabled);
    rdoNotifyAboutAmbientChanges->setChecked(!automaticCorrection);
    rdoAutomaticallyCorrectForAmbient->setChecked(automaticCorrection);
    // The label is looked up in the full list, while the box may hold the list without five
    // minutes. A period not found there selects the first item instead of none, so five minutes on
    // that product shows item 0.
    const QString label = ambientMonitorIntervalLabels().value(period);
    const int index = label.isEmpty() ? -1 : measureAmbientFrequency->findText(label, Qt::MatchExactly);
    measureAmbientFrequency->setCurrentIndex(index < 0 ? 0 : index);
}

void BrumoPreferencesView::showModelValues()
{
    showAmbient(model->ambientMonitoringEnabled(), model->automaticCorrection(), model->ambientInterval());
    showReminder(model->reminderEnabled(), model->reminderInterval());
}

void BrumoPreferencesView::onModelChanged()
{
    showModelValues();
}

void BrumoPreferencesView::onReprofileIntervalChanged(int index)
{
    // The list's enabled state stands in for the check box, since showReminder keeps the two
    // equal.
    showReminder(cbProfileReminder->isEnabled(), cbProfileReminder->itemData(index).toInt());
}

void BrumoPreferencesView::onProfileSaveReminderChkBoxToggled(bool checked)
{
    // With no item chosen the model's period stays.
    const QVariant data = cbProfileReminder->currentData();
    showReminder(checked, data.isValid() ? data.toInt() : int(model->reminderInterval()));
}

void BrumoPreferencesView::ambientControlsChanged()
{
    // Re-renders from the controls themselves, so toggling the check box enables or disables the
    // radio buttons and the list.
    showAmbient(enableAmbientLightChkBox->isChecked(), rdoAutomaticallyCorrectForAmbient->isChecked(),
                measureAmbientFrequency->currentData().toInt());
}

void BrumoPreferencesView::on_enableAmbientLightChkBox_toggled(bool)
{
    ambientControlsChanged();
}

void BrumoPreferencesView::on_rdoAutomaticallyCorrectForAmbient_toggled(bool)
{
    ambientControlsChanged();
}

void BrumoPreferencesView::on_rdoNotifyAboutAmbientChanges_toggled(bool)
{
    ambientControlsChanged();
}

void BrumoPreferencesView::onAllAccepted()
{
    hide();
    // A period without an item in the list (21 days where the product offers
    // no "3 weeks") is kept rather than replaced by the first period.
    const QVariant reminder = cbProfileReminder->currentData();
    const bool enabled = profileSaveReminderChkBox->isChecked();
    const DisplayProfileReminderPeriod period =
        reminder.isValid() ? static_cast<DisplayProfileReminderPeriod>(reminder.toInt()) : model->reminderInterval();
    // Only a reminder the user changed is written: an untouched OK leaves the
    // stored value as it is, one that reads as the default included.
    if (PreferencePeriods::reminderDays(enabled, period)
        != PreferencePeriods::reminderDays(model->reminderEnabled(), model->reminderInterval()))
        emit sgReprofileReminderAccepted(enabled, period);
    // The ambient choice is emitted on every OK, changed or not.
    emit sgAmbientLightMonitoringChanged(
        enableAmbientLightChkBox->isChecked(), rdoAutomaticallyCorrectForAmbient->isChecked(),
        static_cast<AmbientLightReminderPeriod>(measureAmbientFrequency->currentData().toInt()));
}

void BrumoPreferencesView::onAllRejected()
{
    // Redrawing from the model discards unaccepted edits before the next showing.
    hide();
    showModelValues();
}

void BrumoPreferencesView::showOnDisplay()
{
    // Product id 11 gets neither the ambient group nor the line above it; every other product gets
    // the full 360-pixel height.
    if (utilitiesInstance()->productId() == 11) {
        ambientLightGroupWidget->hide();
        line_2->hide();
    } else {
        setMinimumHeight(360);
    }
    // OK and Cancel appear only in the first display's view; the others show neither button and
    // ignore keys.
    if (firstView) {
        buttonBox->show();
        setFocusPolicy(Qt::StrongFocus);
    } else {
        buttonBox->hide();
    }
    // Reloading first makes the dialog open with the stored record rather than the model's last
    // in-memory values.
    model->load();
    showModelValues();
    // Centred with the size it opens with, not the size it had last time.
    adjustSize();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // An index outside the screen list falls back to the primary screen; a null primary leaves the
    // position unchanged.
    QScreen* screen = displayIndex >= 0 && displayIndex < screens.size() ? screens.at(displayIndex)
                                                                         : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect whole = screen->geometry();
        const QRect available = screen->availableGeometry();
        // The origin is the available area's corner, but the offsets use the whole screen. On a
        // 1920 by 1080 screen whose available area starts at (0, 40), a 625 by 360 dialog goes to
        // (647, 400).
        move(available.left() + (whole.width() - width()) / 2, available.top() + (whole.height() - height()) / 2);
    }
    show();
    raise();
}

void BrumoPreferencesView::keyPressEvent(QKeyEvent* event)
{
    // Other views swallow all keys without passing them to QDialog.
    if (!firstView)
        return;
    // Only Escape and Qt::Key_Enter, the keypad key, do anything; Return and all other keys are
    // dropped.
    if (event->key() == Qt::Key_Escape)
        emit rejected();
    else if (event->key() == Qt::Key_Enter)
        emit accepted();
}

} // namespace HuemaroTray
