// The displays of "myModel" with the backlight (calibration matrix) chosen and
// the one recommended for each.
import QtQuick 2.12
import com.calvora.qml 1.0

Column {
    spacing: 6
    function matrixName(type) {
        return type === EnumWrapper.WHITE_LED ? qsTr("white LED")
             : type === EnumWrapper.CCFL ? qsTr("CCFL") : qsTr("unknown")
    }
    Repeater {
        model: myModel
        Text {
            objectName: "displayEntry"
            color: "white"
            font.pixelSize: 18
            text: qsTr("%1: %2 backlight (recommended: %3)").arg(modelData.displayName)
                  .arg(matrixName(modelData.calibrationType)).arg(matrixName(modelData.recommendedcalibrationType))
        }
    }
}
