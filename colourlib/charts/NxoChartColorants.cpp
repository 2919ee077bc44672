/*
 * Fills a table of up to ten 32-byte channel names from the set's colorant list, zeroing every
 * name first so that unread channels stay empty.
 */
#include "charts/NxoChartColorants.h"

#include "print/NxoColorantList.h"

#include <cstring>

void nxoChartColorantNames(const TestChartDataInterface* set, char (*names)[32])
{
    std::memset(names, 0, sizeof(char[32]) * nxoChartColorantCount);
    TColorantList list;
    if (!set || list.readFromDataSet(set) != nxoNoErr)
        return;
    for (int i = 0; i < list.channelCount() && i < nxoChartColorantCount; ++i)
        list.channelName(i, names[i], 32);
}
