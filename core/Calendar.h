// Serial day counts on the proleptic Gregorian calendar, after Howard Hinnant's
// "chrono-Compatible Low-Level Date Algorithms". Day 0 is 1970-01-01. The year runs from
// March so that the leap day is the last day of its year; an era is 400 years.
#pragma once

#include <cstdint>

struct CivilDate {
    int64_t nYear;
    int nMonth;  // [1, 12]
    int nDay;    // [1, 31]
};

constexpr int64_t DaysFromCivil(int64_t y, int m, int d)  // m in [1, 12]
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;                                    // [0, 399]
    const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;  // [0, 365]
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;            // [0, 146096]
    return era * 146097 + doe - 719468;
}

constexpr CivilDate CivilFromDays(int64_t z)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;                                       // [0, 146096]
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;  // [0, 399]
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                // [0, 365]
    const int64_t mp = (5 * doy + 2) / 153;                                     // [0, 11]
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);               // [1, 31]
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);                  // [1, 12]
    return {yoe + era * 400 + (m <= 2), m, d};
}

// 0 = Sunday.
constexpr int WeekdayFromDays(int64_t z)
{
    return static_cast<int>(z >= -4 ? (z + 4) % 7 : (z + 5) % 7 + 6);  // [0, 6]
}

static_assert(DaysFromCivil(1970, 1, 1) == 0);
static_assert(CivilFromDays(-1).nYear == 1969 && CivilFromDays(-1).nDay == 31);
static_assert(WeekdayFromDays(0) == 4);  // a Thursday
