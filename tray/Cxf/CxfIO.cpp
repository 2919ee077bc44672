#include "CxfIO.h"

#include "LogLine.h"
#include "Logger.h"

CxfIO::CxfIO(Logger* logger)
    : Cxf3Document([logger](const QString& message) { logger->error(HUEMARO_SOURCE_POSITION, message); })
{
}
