// Recommends the colorimeter's calibration matrix for a display, from the
// calibration-matrix list.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

inline namespace HuemaroApp {

class MatrixXMLParser;

class DeviceMatrixSelector : public QObject {
    Q_OBJECT
public:
    // The one selector, made on first use and destroyed at exit; it owns the
    // one parser.
    static DeviceMatrixSelector* instance();

    explicit DeviceMatrixSelector(MatrixXMLParser* parser);
    ~DeviceMatrixSelector() override;

    // EnumWrapper::WHITE_LED (0) for "Generic Type 9", EnumWrapper::CCFL (1)
    // for every other calibration type.
    int recommendedCalibrationType(const QString& hardwareId) const;

private:
    std::unique_ptr<MatrixXMLParser> parser;
};

} // namespace HuemaroApp
