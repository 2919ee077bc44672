/*
 * Turns a display's hardware id into a calibration type number in two steps: the parser finds the
 * calibration-type name, and MatrixListFile maps that name to the number.
 */
#include "matrixselector/DeviceMatrixSelector.h"

#include "MatrixListFile.h"
#include "matrixselector/MatrixXMLParser.h"

inline namespace HuemaroApp {

DeviceMatrixSelector* DeviceMatrixSelector::instance()
{
    // The parser singleton passes into the selector's unique_ptr, so it is deleted when this
    // static selector is destroyed at exit.
    static DeviceMatrixSelector selector(MatrixXMLParser::instance());
    return &selector;
}

DeviceMatrixSelector::DeviceMatrixSelector(MatrixXMLParser* matrixParser)
    : parser(matrixParser)
{
}

DeviceMatrixSelector::~DeviceMatrixSelector() = default;

int DeviceMatrixSelector::recommendedCalibrationType(const QString& hardwareId) const
{
    return MatrixListFile::calibrationTypeForMatrix(parser->calibrationTypeName(hardwareId));
}

} // namespace HuemaroApp
