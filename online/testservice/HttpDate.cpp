/*
 * Splits a signed second count into a day number and a time of day, derives weekday and calendar
 * date from the day number by integer arithmetic, and prints them in the chosen form. No time zone
 * or C library time function is involved.
 */
#include "online/testservice/HttpDate.h"

#include <cstdio>

namespace testservice {

std::string FormatHttpDate(int64_t seconds, HttpDateForm form) {
    static const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int64_t days = seconds / 86400, rest = seconds % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 gives day 0 and rest
    // -1, which becomes day -1 at 23:59:59.
    if (rest < 0) rest += 86400, --days;
    // The remainder lies between -6 and 6, so adding 11 keeps the index from going negative; day 0
    // gives 11 % 7 = 4.
    const int weekday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    // Days to civil date (proleptic Gregorian).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months count from March, which puts the leap day at the end of the year. Day 0 has doy 306
    // and mp 10, hence 1 January, and the year goes up by one to 1970.
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2));
    const int h = static_cast<int>(rest / 3600), m = static_cast<int>(rest / 60 % 60), s = static_cast<int>(rest % 60);
    char out[64];
    const std::string shortDay = std::string(kDays[weekday]).substr(0, 3);
    switch (form) {
    case HttpDateForm::Rfc1123:
        std::snprintf(out, sizeof out, "%s, %02d %s %04d %02d:%02d:%02d GMT", shortDay.c_str(), day, kMonths[month - 1],
                      year, h, m, s);
        break;
    case HttpDateForm::Rfc850:
        std::snprintf(out, sizeof out, "%s, %02d-%s-%02d %02d:%02d:%02d GMT", kDays[weekday], day, kMonths[month - 1],
                      year % 100, h, m, s);
        break;
    case HttpDateForm::Asctime:
        std::snprintf(out, sizeof out, "%s %s %2d %02d:%02d:%02d %04d", shortDay.c_str(), kMonths[month - 1], day, h, m,
                      s, year);
        break;
    }
    return out;
}

} // namespace testservice
