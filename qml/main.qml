// The main view: the displays and the instrument in words, a profiling run
// with its full-screen patches, its progress and a way to stop it, the result
// with the before/after picture, making the new profile the active one, and
// the reminder period.
import QtQuick 2.12
import com.calvora.qml 1.0

Rectangle {
    id: root
    objectName: "mainView"
    color: "#202020"

    property bool running: measurement.state === "measuring"
    // Why the last run ended early; empty when it did not.
    property string runFailure: ""
    // Whether that run's profile was saved all the same (only its record failed).
    property bool runFailedAfterSave: false
    // True from a new patch colour until the window has drawn it.
    property bool patchPending: false
    // Patches shown in this run: the instrument check's, then the profile's.
    property int checkPatchesShown: 0
    property int profilePatchesShown: 0
    readonly property int checkPatchCount: 2
    // Which picture the next before/after conversion gives.
    property bool convertingBefore: true
    property url beforeSource: ""
    property url afterSource: ""

    MonitorModel {
        id: monitor
        objectName: "monitorModel"
        initMonitorIndex: 0
        swapAllowed: !root.running
        Component.onCompleted: initVisibleChange()
        onSgCurrentMonitorIndexChanged: profiles.monitorIndex = currentDisplayIndex()
    }
    ProfileModel {
        id: profiles
        objectName: "profileModel"
        Component.onCompleted: monitorIndex = monitor.currentDisplayIndex()
    }
    DeviceModel {
        id: device
        objectName: "deviceModel"
        onSgMeasurementReceived: measurement.measurementRecieved(device.measurement)
        onSgErrorChanged: {
            if (device.error !== 0)
                root.stopRun(device.errorText(device.error))
        }
        onSgConnectedChanged: {
            if (!device.connected)
                root.stopRun(qsTr("the instrument went away"))
        }
    }
    MeasurementModel {
        id: measurement
        objectName: "measurementModel"
        onSgShowPatch: {
            patch.color = color
            root.patchPending = true
            unseenPatchTimer.restart()
            patchShown.watch(patch)
            root.countShownPatch()
        }
        onSgMeasureStepChange: {
            if (measurement.measureStep === "stepDeviceOnScreen") {
                root.checkPatchesShown = 0
                root.profilePatchesShown = 0
            }
        }
        onErrorChanged: {
            if (newError === 0)
                return
            const reason = measurement.errorText(newError)
            root.runFailedAfterSave = profiles.newProfile !== null && profiles.newProfile.isSaved()
            if (root.running)
                root.stopRun(reason)
            else
                root.runFailure = reason
        }
        onSgMeasurementsFinished: {
            // A new profile saved over the active one's file is already the
            // display's profile: its curves go in now, before the view says so.
            if (profiles.newProfile && profiles.activeProfile
                    && profiles.activeProfile.path === profiles.newProfile.path)
                profiles.activeProfile = profiles.newProfile
            root.beforeSource = ""
            root.afterSource = ""
            if (profiles.cachedProfile)
                root.convertSample(profiles.cachedProfile.path, true)
            if (profiles.newProfile && profiles.newProfile.path !== "")
                root.convertSample(profiles.newProfile.path, false)
            // The reminder shown is the one in effect: stored with the profile.
            monitor.saveSettings()
        }
    }
    BeforeAfterModel {
        id: beforeAfter
        objectName: "beforeAfterModel"
        onSgImageSourceChanged: {
            if (root.convertingBefore)
                root.beforeSource = imageSource
            else
                root.afterSource = imageSource
        }
    }
    // The instrument reads a patch once the window has drawn it.
    PatchShownNotifier {
        id: patchShown
        onShown: root.measurePatch()
    }
    // A view that is not drawn (its window unmapped) shows no patch: reading the
    // instrument then would measure something else, so the run stops instead.
    Timer {
        id: unseenPatchTimer
        interval: 5000
        onTriggered: root.stopRun(qsTr("the patch did not reach the screen"))
    }
    function measurePatch() {
        if (!root.patchPending)
            return
        root.patchPending = false
        unseenPatchTimer.stop()
        device.measure(monitor.calMatrixForCurrentDisplay())
    }
    function countShownPatch() {
        if (measurement.measureStep === "stepProfilePatches")
            root.profilePatchesShown += 1
        else
            root.checkPatchesShown += 1
    }

    // A run that cannot go on, or that the user stops, leaves the patches and
    // says why (its first reason).
    function stopRun(reason) {
        if (!root.running || root.runFailure !== "")
            return
        root.patchPending = false
        unseenPatchTimer.stop()
        root.runFailure = reason
        console.log("The run stopped: " + reason)
        // Later: the model refuses a reset while it finishes a profile.
        Qt.callLater(root.leaveRun)
    }
    function leaveRun() {
        measurement.reset()
        // The run loaded linear curves; the display gets its profile's back.
        profiles.activeProfile = profiles.activeProfile
    }

    function startRun() {
        if (root.running)
            return
        root.runFailedAfterSave = false
        if (!device.connected) {
            root.runFailure = device.noInstrumentText()
            console.log("The run did not start: " + root.runFailure)
            return
        }
        root.runFailure = ""
        profiles.onStartNewProfile(monitor.displayNameForIndex(profiles.monitorIndex))
        measurement.onStartMeasuring(profiles.newProfile, profiles.monitorIndex)
    }
    function makeNewProfileActive() {
        if (measurement.state === "finished" && profiles.newProfile)
            profiles.activeProfile = profiles.newProfile
    }
    function convertSample(profilePath, isBefore) {
        root.convertingBefore = isBefore
        beforeAfter.convertImageWithProfile(profilePath, isBefore)
        root.convertingBefore = true
    }

    readonly property var reminderChoices: [
        { value: EnumWrapper.Reminder_EveryWeek, text: qsTr("every week") },
        { value: EnumWrapper.Reminder_Every2Weeks, text: qsTr("every 2 weeks") },
        { value: EnumWrapper.Reminder_EveryMonth, text: qsTr("every month") },
        { value: EnumWrapper.Reminder_Never, text: qsTr("never") }
    ]
    // The model's reminder has no change signal: the view keeps its own copy.
    property int reminder: EnumWrapper.Reminder_EveryWeek
    Component.onCompleted: reminder = monitor.reminder
    // Stored as soon as it is chosen, so that the tray agent reminds by it.
    function chooseReminder(value) {
        root.reminder = value
        monitor.reminder = value
        monitor.saveSettings()
    }
    function nextReminder() {
        let at = 0
        for (let i = 0; i < reminderChoices.length; ++i) {
            if (reminderChoices[i].value === root.reminder)
                at = i
        }
        chooseReminder(reminderChoices[(at + 1) % reminderChoices.length].value)
    }

    function fileName(path) {
        return path.substring(path.lastIndexOf("/") + 1)
    }
    readonly property string displayName: monitor.displayNameForIndex(profiles.monitorIndex)
    readonly property string activeProfileName: profiles.activeProfile && profiles.activeProfile.path !== ""
                                                ? fileName(profiles.activeProfile.path) : ""
    // Only a profile the model made active (installed, curves loaded) counts.
    readonly property bool newProfileActive: measurement.state === "finished" && profiles.newProfile !== null
                                             && profiles.activeProfile === profiles.newProfile

    // The keyboard way: Ctrl+N starts a run, Escape stops it, Ctrl+A makes its
    // profile the active one, Ctrl+R changes the reminder, Ctrl+Q quits.
    Shortcut {
        sequence: "Ctrl+N"
        context: Qt.ApplicationShortcut
        onActivated: root.startRun()
    }
    Shortcut {
        sequence: "Escape"
        context: Qt.ApplicationShortcut
        enabled: root.running
        onActivated: root.stopRun(qsTr("you stopped it"))
    }
    Shortcut {
        sequence: "Ctrl+A"
        context: Qt.ApplicationShortcut
        onActivated: root.makeNewProfileActive()
    }
    Shortcut {
        sequence: "Ctrl+R"
        context: Qt.ApplicationShortcut
        enabled: !root.running
        onActivated: root.nextReminder()
    }
    Shortcut {
        sequence: "Ctrl+Q"
        context: Qt.ApplicationShortcut
        onActivated: monitor.quitApp()
    }

    Column {
        anchors.centerIn: parent
        spacing: 16
        visible: !root.running

        Text {
            color: "white"
            font.pixelSize: 32
            text: qsTr("Huemaro Bellun")
        }
        DisplayList {}
        Text {
            objectName: "displayState"
            color: "white"
            font.pixelSize: 18
            text: root.activeProfileName !== ""
                  ? qsTr("%1 uses the profile %2.").arg(root.displayName).arg(root.activeProfileName)
                  : qsTr("%1 has no profile yet.").arg(root.displayName)
        }
        Text {
            objectName: "instrumentState"
            color: "white"
            font.pixelSize: 18
            text: device.connected ? qsTr("Colorimeter %1 is ready.").arg(device.serialNumber)
                                   : qsTr("No colorimeter found: connect one to calibrate.")
        }
        Text {
            objectName: "runState"
            color: root.runFailure !== "" ? "#ffb060" : "white"
            font.pixelSize: 18
            text: root.runFailure !== "" ? (root.runFailedAfterSave ? qsTr("The last run stopped: %1.")
                                                                    : qsTr("The last run stopped: %1. Nothing was saved."))
                                               .arg(root.runFailure)
                  : measurement.state === "finished" ? qsTr("The new profile %1 is saved.")
                                                           .arg(profiles.newProfile ? root.fileName(profiles.newProfile.path) : "")
                  : device.connected ? qsTr("Place the colorimeter on the middle of the screen, then start.")
                  : ""
        }
        Row {
            spacing: 12
            TextButton {
                objectName: "startButton"
                text: qsTr("Start a new profile")
                keys: qsTr("Ctrl+N")
                // Without an instrument there is nothing to measure with.
                visible: device.connected
                onClicked: root.startRun()
            }
            TextButton {
                objectName: "activateButton"
                text: qsTr("Make the new profile active")
                keys: qsTr("Ctrl+A")
                visible: measurement.state === "finished" && profiles.newProfile !== null && !root.newProfileActive
                onClicked: root.makeNewProfileActive()
            }
            TextButton {
                text: qsTr("Quit")
                keys: qsTr("Ctrl+Q")
                onClicked: monitor.quitApp()
            }
        }
        Text {
            objectName: "activeProfileText"
            visible: root.newProfileActive
            color: "#a0f0a0"
            font.pixelSize: 18
            text: qsTr("%1 is now the active profile of %2.").arg(root.activeProfileName).arg(root.displayName)
        }
        Row {
            spacing: 12
            Text {
                anchors.verticalCenter: parent.verticalCenter
                color: "white"
                font.pixelSize: 18
                text: qsTr("Remind me to calibrate again:")
            }
            Repeater {
                model: root.reminderChoices
                TextButton {
                    objectName: "reminderChoice"
                    text: modelData.text
                    selected: root.reminder === modelData.value
                    onClicked: root.chooseReminder(modelData.value)
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                color: "#b0b0b0"
                font.pixelSize: 14
                text: qsTr("Ctrl+R")
            }
        }
        // The sample picture as the display showed it before the run and as it shows it now.
        Row {
            spacing: 16
            visible: root.beforeSource.toString() !== "" || root.afterSource.toString() !== ""
            LabelledPicture {
                imageName: "beforeImage"
                label: qsTr("Before")
                picture: root.beforeSource
            }
            LabelledPicture {
                imageName: "afterImage"
                label: qsTr("After")
                picture: root.afterSource
            }
        }
    }

    component LabelledPicture: Column {
        property alias imageName: image.objectName
        property alias label: caption.text
        property url picture
        spacing: 4
        visible: picture.toString() !== ""
        Text {
            id: caption
            color: "white"
            font.pixelSize: 18
        }
        Image {
            id: image
            // The images are TIFF files, which the program reads itself.
            source: parent.picture.toString() === "" ? "" : "image://beforeafter/" + parent.picture
            cache: false
            width: 320
            height: 240
            fillMode: Image.PreserveAspectFit
        }
    }

    // The patch covers the whole screen while a run measures.
    Rectangle {
        id: patch
        objectName: "patch"
        anchors.fill: parent
        visible: root.running
        color: "white"
        // No pointer over the patch that the instrument reads.
        onVisibleChanged: visible ? measurement.hideCursor(patch) : measurement.showCursor(patch)
        // Text that stands out on the patch's colour.
        readonly property color ink: 0.299 * color.r + 0.587 * color.g + 0.114 * color.b > 0.5 ? "black" : "white"

        // The progress and the way out, along the bottom edge, away from the
        // instrument in the middle.
        Row {
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 24
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Text {
                    objectName: "progressText"
                    color: patch.ink
                    font.pixelSize: 18
                    text: measurement.measureStep === "stepProfilePatches"
                          ? qsTr("Measuring: patch %1 of %2").arg(root.profilePatchesShown)
                                                               .arg(measurement.patchesCount())
                          : qsTr("Checking that the colorimeter sees the screen (%1 of %2)")
                                .arg(root.checkPatchesShown).arg(root.checkPatchCount)
                }
                Rectangle {
                    width: 400
                    height: 6
                    color: "transparent"
                    border.color: patch.ink
                    Rectangle {
                        objectName: "progressBar"
                        height: parent.height
                        color: patch.ink
                        width: parent.width * Math.min(1, measurement.measureStep === "stepProfilePatches"
                                                          ? root.profilePatchesShown / measurement.patchesCount() : 0)
                    }
                }
            }
            TextButton {
                objectName: "stopButton"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Stop")
                keys: qsTr("Esc")
                onClicked: root.stopRun(qsTr("you stopped it"))
            }
        }
    }
}
