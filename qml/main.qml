// The main view: the display list and settings, a profiling run with its
// full-screen patches, the before/after image and making the new profile the
// active one.
import QtQuick 2.12
import com.calvora.qml 1.0

Rectangle {
    id: root
    objectName: "mainView"
    color: "#202020"

    property bool running: measurement.state === "measuring"
    // Why the last run ended early; empty when it did not.
    property string runFailure: ""
    // True from a new patch colour until the window has drawn it.
    property bool patchPending: false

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
        }
        onErrorChanged: {
            if (newError === 0)
                return
            const reason = measurement.errorText(newError)
            if (root.running)
                root.stopRun(reason)
            else
                root.runFailure = reason
        }
        onSgMeasurementsFinished: {
            if (profiles.cachedProfile)
                beforeAfter.convertImageWithProfile(profiles.cachedProfile.path, true)
            if (profiles.newProfile && profiles.newProfile.path !== "")
                beforeAfter.convertImageWithProfile(profiles.newProfile.path, false)
        }
    }
    BeforeAfterModel {
        id: beforeAfter
        objectName: "beforeAfterModel"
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

    // A run that cannot go on leaves the patches and says why (its first reason).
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
    }

    function startRun() {
        if (root.running)
            return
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

    // The keyboard way: Ctrl+N starts a run, Ctrl+A makes its profile the
    // active one, Ctrl+Q quits.
    Shortcut {
        sequence: "Ctrl+N"
        context: Qt.ApplicationShortcut
        onActivated: root.startRun()
    }
    Shortcut {
        sequence: "Ctrl+A"
        context: Qt.ApplicationShortcut
        onActivated: root.makeNewProfileActive()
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
            color: "white"
            font.pixelSize: 18
            text: (device.connected ? qsTr("Instrument %1 connected").arg(device.serialNumber)
                                    : qsTr("No instrument connected"))
                  + (root.runFailure !== "" ? "  " + qsTr("The last run stopped: %1").arg(root.runFailure) : "")
        }
        Text {
            color: "white"
            font.pixelSize: 18
            text: qsTr("Run: %1").arg(measurement.state)
        }
        Row {
            spacing: 12
            TextButton {
                objectName: "startButton"
                text: qsTr("Start a new profile")
                // Without an instrument there is nothing to measure with.
                visible: device.connected
                onClicked: root.startRun()
            }
            TextButton {
                objectName: "activateButton"
                text: qsTr("Make the new profile active")
                visible: measurement.state === "finished" && profiles.newProfile !== null
                onClicked: root.makeNewProfileActive()
            }
            TextButton {
                // The model's reminder has no change signal: the button keeps its own copy.
                property int weeks: 0
                Component.onCompleted: weeks = monitor.reminder
                text: qsTr("Remind every %1 weeks").arg(weeks)
                onClicked: {
                    weeks = weeks === EnumWrapper.Reminder_EveryMonth ? EnumWrapper.Reminder_Never
                          : weeks === EnumWrapper.Reminder_Every2Weeks ? EnumWrapper.Reminder_EveryMonth
                          : weeks + 1
                    monitor.reminder = weeks
                }
            }
            TextButton {
                text: qsTr("Save settings")
                onClicked: monitor.saveSettings()
            }
            TextButton {
                text: qsTr("Quit")
                onClicked: monitor.quitApp()
            }
        }
        Image {
            objectName: "beforeAfterImage"
            // The images are TIFF files, which the program reads itself.
            source: beforeAfter.imageSource.toString() === "" ? ""
                    : "image://beforeafter/" + beforeAfter.imageSource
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
        Text {
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            color: "gray"
            font.pixelSize: 14
            text: qsTr("Measuring (%1)").arg(measurement.measureStep)
        }
    }
}
