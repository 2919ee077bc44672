#include "CxfIO.h"

inline namespace HuemaroApp {

// The shared document is built with a default-constructed reporter.
CxfIO::CxfIO()
    : Cxf3Document(Cxf3Document::Reporter())
{
}

} // namespace HuemaroApp
