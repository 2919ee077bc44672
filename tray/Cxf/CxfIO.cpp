/*
 * Builds the document so that each of its error messages becomes a logger error line.
 */
#include "Cxf/CxfIO.h"

#include "LogLine.h"
#include "Common/Logger.h"

inline namespace HuemaroTray {

CxfIO::CxfIO(Logger* logger)
    : Cxf3Document([logger](const QString& message) { logger->error(HUEMARO_SOURCE_POSITION, message); })
{
}

} // namespace HuemaroTray
