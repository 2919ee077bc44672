// A plain push button; `keys` names its keyboard way, shown beside the text.
import QtQuick 2.12

Rectangle {
    id: button
    property alias text: label.text
    property string keys: ""
    // A choice among several that is the one in effect.
    property bool selected: false
    signal clicked()

    width: row.implicitWidth + 32
    height: 40
    radius: 4
    color: selected ? "#2f5f8f" : area.pressed ? "#505050" : "#383838"
    border.color: selected ? "#8fbfef" : "#808080"

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8
        Text {
            id: label
            color: "white"
            font.pixelSize: 18
        }
        Text {
            visible: button.keys !== ""
            anchors.baseline: label.baseline
            color: "#b0b0b0"
            font.pixelSize: 14
            text: button.keys
        }
    }
    MouseArea {
        id: area
        anchors.fill: parent
        // The pointer shows over a button, also on a patch whose pointer is hidden.
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
