// The cases of the one reminder rule, shared by every test that checks a
// place where the rule applies: a display without a valid profile date is
// due; a period of 0 or less never reminds otherwise; a profile exactly one
// period old is still current.
#pragma once

#include <QDateTime>

namespace ReminderCases {

struct Case {
    int ageSeconds; // how long before "now" the profile was made; -1: no valid date
    int days;       // "Reminder"
    bool due;
};

inline constexpr int kDay = 24 * 3600;
inline constexpr int kNoDate = -1;

inline constexpr Case kCases[] = {
    {8 * kDay, 7, true},   {6 * kDay, 7, false},   {7 * kDay, 7, false},    {7 * kDay + 1, 7, true},
    {29 * kDay, 28, true}, {400 * kDay, 0, false}, {400 * kDay, -1, false}, {kNoDate, 0, true},
    {kNoDate, -1, true},   {kNoDate, 28, true},
};

inline QDateTime created(const Case& c, const QDateTime& now)
{
    return c.ageSeconds == kNoDate ? QDateTime() : now.addSecs(-c.ageSeconds);
}

} // namespace ReminderCases
