/*
 * Converts calendar fields to and from running day and second counts, and to and from text.
 * Towards a count, the day number of the year's start is added to the day's offset within the
 * year, which comes from the month tables. On the way back DaysToDate settles the year first, and
 * SetJulianDate then finds month and day inside it. MDateTime splits a second count at 86400 into
 * a day number for the date and a remainder for the time, and compares values by their counts, not
 * field by field.
 */
#include "core/MDateTime.h"

#include <ctime>

#include "core/MError.h"
#include "core/MStringFormatter.h"
#include "core/MStringScanner.h"

int const MDate::MonthDays[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
int const MDate::MonthDaysLeap[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};

namespace {

bool IsLeapYear(int year) { return year > 0 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int const* MonthTable(int year) { return IsLeapYear(year) ? MDate::MonthDaysLeap : MDate::MonthDays; }

// Day number of 1 January of the year (divisions truncate toward zero).
long long YearStart(long long year) {
  // Only the finished years before this one count: for 2024 that is 365 * 2023 + 505 - 20 + 5 =
  // 738885.
  long long y = year - 1;
  return 365 * y + y / 4 - y / 100 + y / 400;
}

long long DayNumber(MDate const& date) { return YearStart(date.year) + date.GetJulianDate(); }

}  // namespace

// ---- MTime ----

MString MTime::GetString(int withFraction) const {
  if (withFraction == 0) {
    return MString::Format("{0:02}:{1:02}:{2:02}")
        .arg(static_cast<long long>(hour))
        .arg(static_cast<long long>(minute))
        .arg(static_cast<long long>(second));
  }
  return MString::Format("{0:02}:{1:02}:{2:02}.{3}")
      .arg(static_cast<long long>(hour))
      .arg(static_cast<long long>(minute))
      .arg(static_cast<long long>(second))
      .arg(static_cast<long long>(fraction));
}

MTime MTime::ParseString(MString const& text) {
  MTime t;
  char h = 0, m = 0, s = 0;
  MStringScanner("{0:02}:{1:02}:{2:02}.{3}", text).arg(h).arg(m).arg(s).arg(t.fraction);
  t.hour = static_cast<signed char>(h);
  t.minute = static_cast<signed char>(m);
  t.second = static_cast<signed char>(s);
  return t;
}

// ---- MDate ----

int MDate::GetJulianDate() const {
  // The clamp keeps the table index within 0-11, also for the month 0 of a default-built date.
  int m = month > 12 ? 12 : month < 1 ? 1 : month;
  return MonthTable(year)[m - 1] + day - 1;
}

void MDate::SetJulianDate(int dayOfYear) {
  int const* table = MonthTable(year);
  // No month is longer than 31 days, so this start is never too late and the loop only moves
  // forward. Day 59 starts at month 2: a common year has table[2] = 59 and moves on to 1 March, a
  // leap year has 60 and stays at 29 February. Below -30 the division would give a month under 1.
  int m = dayOfYear < -30 ? 1 : dayOfYear / 31 + 1;
  // From the 372nd day on the search would start past December; December is as far as it goes.
  if (m > 12) m = 12;
  while (m <= 11 && table[m] <= dayOfYear) ++m;
  month = static_cast<signed char>(m);
  day = static_cast<signed char>(dayOfYear + 1 - table[m - 1]);
}

void MDate::DaysToDate(int dayNumber) {
  int y0 = dayNumber / 365 - 1;
  // Takes the leap days out before dividing by 365: day 738949 has y0 = 2023 and gives 738459 /
  // 365 + 1 = 2024.
  int estimate = (dayNumber - y0 / 4 + y0 / 100 - y0 / 400) / 365 + 1;
  int y = static_cast<short>(estimate);
  if (dayNumber >= 0) {
    // Outside 1509-3015 the estimate can miss by a year near a year's end (January 0, December
    // 32): settle on the year that holds the day wherever it fits the 16-bit year.
    long long exact = estimate;
    while (YearStart(exact) > dayNumber) --exact;
    while (YearStart(exact + 1) <= dayNumber) ++exact;
    if (exact >= 1 && exact <= 32767) y = static_cast<int>(exact);
  }
  // The year must be stored before SetJulianDate runs, which picks its month table by it.
  year = static_cast<short>(y);
  SetJulianDate(static_cast<int>(dayNumber - YearStart(year)));
}

void MDate::DaysToDate(int dayOfYear, int y) { DaysToDate(static_cast<int>(YearStart(y) + dayOfYear)); }

MString MDate::GetString() const {
  return MString::Format("{0:04}-{1:02}-{2:02}")
      .arg(static_cast<long long>(year))
      .arg(static_cast<long long>(month))
      .arg(static_cast<long long>(day));
}

MDate MDate::ParseString(MString const& text) {
  short y = 1980;
  char m = 1, d = 1;
  MStringScanner("{0:04}-{1:02}-{2:02}", text).arg(y).arg(m).arg(d);
  MDate date;
  date.year = y;
  date.month = static_cast<signed char>(m);
  date.day = static_cast<signed char>(d);
  return date;
}

// ---- MDateTime ----

namespace {

void SetTimeOfDay(MTime& time, long long seconds) {
  // 32707 seconds give hour 9, minute 545 - 540 = 5 and second 7.
  long long r = seconds % 86400;
  long long hour = r / 3600;
  time.hour = static_cast<signed char>(hour);
  time.minute = static_cast<signed char>(r / 60 - hour * 60);
  time.second = static_cast<signed char>(r % 60);
  time.fraction = 0;
}

}  // namespace

MDateTime MDateTime::GetCurrentUTC() {
  long long t = static_cast<long long>(std::time(nullptr));
  MDateTime now;
  SetTimeOfDay(now.time, t);
  // Unix time counts its days from 1 January 1970, which is day 719162 here; the two-argument form
  // adds that offset.
  now.date.DaysToDate(static_cast<int>(t / 86400), 1970);
  return now;
}

MDateTime MDateTime::GetCurrent() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  MDateTime now;
  now.time.hour = static_cast<signed char>(local.tm_hour);
  now.time.minute = static_cast<signed char>(local.tm_min);
  now.time.second = static_cast<signed char>(local.tm_sec);
  // The C library counts tm_year from 1900 and tm_mon from 0.
  now.date.year = static_cast<short>(local.tm_year + 1900);
  now.date.month = static_cast<signed char>(local.tm_mon + 1);
  now.date.day = static_cast<signed char>(local.tm_mday);
  return now;
}

long long MDateTime::DateTimeToSeconds() const {
  return DayNumber(date) * 86400 + time.hour * 3600 + time.minute * 60 + time.second;
}

void MDateTime::SecondsToDateTime(long long seconds) {
  // The remainder here and the division below both truncate toward zero, so the parts add up
  // again: -1 becomes day 0 with second -1.
  SetTimeOfDay(time, seconds);
  date.DaysToDate(static_cast<int>(seconds / 86400));
}

long long MDateTime::DateTimeToNanoSeconds() const {
  // Unsigned arithmetic wraps like the 64-bit registers it stands for.
  unsigned long long s = static_cast<unsigned long long>(DateTimeToSeconds());
  // The fraction is widened with its sign before the unsigned addition, so a negative one still
  // subtracts.
  return static_cast<long long>(s * 1000000u + static_cast<unsigned long long>(static_cast<long long>(time.fraction)));
}

int MDateTime::Compare(MDateTime const& other) const {
  // The order is chronological while fractions stay within 0-999999; a larger one carries into the
  // seconds. Dates with equal day numbers are equal, such as January 32 and February 1.
  long long a = DateTimeToNanoSeconds();
  long long b = other.DateTimeToNanoSeconds();
  return a < b ? -1 : a > b ? 1 : 0;
}

MString MDateTime::GetString() const {
  MString text = date.GetString();
  text << " " << time.GetString(0);
  return text;
}

MDateTime MDateTime::ParseString(MString const& text) {
  MString trimmed = text;
  // Trimming comes first, so that a leading blank is not taken for the separator.
  trimmed.CutOff();
  int blank = trimmed.Search(MChar(' '), 0);
  if (blank < 0) MThrow(0, "Invalid datetime format.");
  MDateTime result;
  result.date = MDate::ParseString(trimmed.GetSubString(0, blank));
  result.time = MTime::ParseString(trimmed.GetSubString(blank + 1, trimmed.GetLength() - blank - 1));
  return result;
}
