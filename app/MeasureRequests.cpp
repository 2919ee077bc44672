/*
 * Numbers measure commands from 1 upward and remembers the one still waiting, so each reading
 * matches at most one command.
 */
#include "MeasureRequests.h"

inline namespace HuemaroApp {

MeasureRequests& MeasureRequests::instance()
{
    static MeasureRequests requests;
    return requests;
}

std::uint64_t MeasureRequests::sent()
{
    waiting = ++sentCount;
    return waiting;
}

std::uint64_t MeasureRequests::answered()
{
    const std::uint64_t number = waiting;
    waiting = 0;
    if (number != 0)
        answeredNumber = number;
    return number;
}

} // namespace HuemaroApp
