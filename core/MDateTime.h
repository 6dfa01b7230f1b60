#pragma once

#include "core/MString.h"

// MDateTime, an MDate and an MTime joined (declared below them), and those two: calendar values,
// plain fields, copied freely, never validated. Day numbers count days since 1 January of the year
// 1 (day 0) in the Gregorian calendar extended backwards; second counts start at 00:00:00 of that
// day. Years of 0 and below are never leap years. Text forms: "2024-03-05", "09:05:07"
// (optionally "09:05:07.5" with the fraction) and both joined by a blank.

// Time of day. `fraction` is a count below the second, set only by ParseString.
struct MTime {
  signed char hour = 0;
  signed char minute = 0;
  signed char second = 0;
  int fraction = 0;

  // "09:05:07"; a non-zero withFraction appends "." and the fraction as a plain decimal number.
  MString GetString(int withFraction) const;
  // Reads "hh:mm:ss.f" from 00:00:00 with fraction 0; fields the text does not reach stay 0, and
  // a field without digits becomes 0 and ends the reading. Never fails.
  static MTime ParseString(MString const& text);
};

// Calendar date: month 1-12, day 1-31.
struct MDate {
  short year = 0;
  signed char month = 0;
  signed char day = 0;

  // Days before each month in a common and in a leap year.
  static int const MonthDays[12];
  static int const MonthDaysLeap[12];

  // Day of the year, 1 January being 0; a month above 12 counts as December, below 1 as January.
  int GetJulianDate() const;
  // Month and day from a day of the date's year (1 January = 0). The year stays, so days past the
  // year's end give December days above 31 and negative days January days of 0 or less.
  void SetJulianDate(int dayOfYear);
  // Year, month and day from a day number.
  void DaysToDate(int dayNumber);
  // The date dayOfYear days after 1 January of year; the days may run past the year's end.
  void DaysToDate(int dayOfYear, int year);

  // "2024-03-05".
  MString GetString() const;
  // Reads "yyyy-mm-dd" from 1980-01-01; fields the text does not reach keep those values, and a
  // field without digits becomes 0 and ends the reading. Never fails.
  static MDate ParseString(MString const& text);
};

struct MDateTime {
  MTime time;
  MDate date;

  // Now from the system clock, in UTC and in local time; fraction 0.
  static MDateTime GetCurrentUTC();
  static MDateTime GetCurrent();

  // Seconds since 0001-01-01 00:00:00; the fraction is ignored.
  long long DateTimeToSeconds() const;
  // All fields from such a second count (fraction 0); negative counts give negative time fields.
  void SecondsToDateTime(long long seconds);
  // The second count times 1,000,000 plus the fraction.
  long long DateTimeToNanoSeconds() const;
  // -1, 0 or 1 as this value is earlier than, equal to or later than other (fraction included).
  int Compare(MDateTime const& other) const;

  // "2024-03-05 09:05:07" (no fraction).
  MString GetString() const;
  // The date before the first blank and the time after it, white space trimmed from both ends;
  // defaults 1980-01-01 00:00:00. Throws MException "Invalid datetime format." for a text without
  // a blank.
  static MDateTime ParseString(MString const& text);
};
