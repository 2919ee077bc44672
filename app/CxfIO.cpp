#include "CxfIO.h"

CxfIO::CxfIO()
    : Cxf3Document(Cxf3Document::Reporter())
{
}
