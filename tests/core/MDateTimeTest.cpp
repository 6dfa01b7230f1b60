#include <gtest/gtest.h>

#include <ctime>

#include "core/MDateTime.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "core/MTranslator.h"
#include "tests/support/MTestText.h"

namespace {

MDate Date(int y, int m, int d) {
  MDate date;
  date.year = static_cast<short>(y);
  date.month = static_cast<signed char>(m);
  date.day = static_cast<signed char>(d);
  return date;
}

MDateTime At(int y, int mo, int d, int h, int mi, int s, int fraction = 0) {
  MDateTime t;
  t.date = Date(y, mo, d);
  t.time.hour = static_cast<signed char>(h);
  t.time.minute = static_cast<signed char>(mi);
  t.time.second = static_cast<signed char>(s);
  t.time.fraction = fraction;
  return t;
}

// Day number independent of the code under test: days since 0001-01-01 by counting years.
long long DayNumber(int y, int m, int d) {
  static int const before[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  long long n = 0;
  for (int year = 1; year < y; ++year) n += (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 366 : 365;
  bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
  return n + before[m - 1] + (leap && m > 2 ? 1 : 0) + d - 1;
}

std::string DateText(MDate const& d) { return Text(d.GetString()); }

}  // namespace

TEST(MDateTimeTest, JulianDates) {
  struct Case {
    MDate date;
    int julian;
  } cases[] = {
      {Date(2000, 3, 1), 60},    {Date(1900, 3, 1), 59}, {Date(2024, 12, 31), 365},
      {Date(2023, 12, 31), 364}, {Date(2024, 1, 1), 0},  {Date(2023, 14, 1), 334},  // month 14 counts as December
      {Date(2023, 0, 5), 4},     {Date(0, 3, 1), 59},                               // year 0 is no leap year
  };
  for (Case const& c : cases) EXPECT_EQ(c.date.GetJulianDate(), c.julian) << DateText(c.date);

  MDate d = Date(2024, 1, 1);
  d.SetJulianDate(59);
  EXPECT_EQ(DateText(d), "2024-02-29");
  d.SetJulianDate(366);  // past the year's end: December 32, same year
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 32);
  d.SetJulianDate(400);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 66);
  d.SetJulianDate(-1);
  EXPECT_EQ(d.month, 1);
  EXPECT_EQ(d.day, 0);
  EXPECT_EQ(d.year, 2024);
}

TEST(MDateTimeTest, DaysToDate) {
  MDate d;
  d.DaysToDate(0);
  EXPECT_EQ(DateText(d), "0001-01-01");
  d.DaysToDate(static_cast<int>(DayNumber(2000, 1, 1)));
  EXPECT_EQ(DateText(d), "2000-01-01");
  struct Case {
    int dayOfYear, year;
    char const* expected;
  } cases[] = {
      {59, 2000, "2000-02-29"}, {365, 2004, "2004-12-31"},   {365, 2005, "2006-01-01"},
      {-1, 2005, "2004-12-31"}, {11016, 1970, "2000-02-29"}, {730, 1999, "2000-12-31"},
  };
  for (Case const& c : cases) {
    d.DaysToDate(c.dayOfYear, c.year);
    EXPECT_EQ(DateText(d), c.expected) << c.dayOfYear << " " << c.year;
  }
}

TEST(MDateTimeTest, DaysToDateIsExactForEveryYear) {
  // The year estimate alone lands in the neighbouring year near some year ends outside
  // 1509-3015 (as January 0 or December 32); every year the 16-bit field holds must come out right.
  long long n = 0;
  for (int y = 1; y <= 32767; ++y) {
    bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    int days = leap ? 366 : 365;
    for (int k : {0, 1, days - 2, days - 1}) {
      MDate d;
      d.DaysToDate(static_cast<int>(n + k));
      ASSERT_EQ(d.year, y) << n + k;
      ASSERT_EQ(d.GetJulianDate(), k) << y;
      ASSERT_TRUE(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31) << y;
    }
    n += days;
  }
}

TEST(MDateTimeTest, SecondsRoundTrip) {
  // Every date from 1509 to 3015 at a time of day that moves with the date.
  long long first = DayNumber(1509, 1, 1);
  long long last = DayNumber(3015, 12, 31);
  for (long long day = first; day <= last; ++day) {
    long long s = day * 86400 + (day * 7919) % 86400;
    MDateTime u;
    u.time.fraction = 99;
    u.SecondsToDateTime(s);
    ASSERT_EQ(u.DateTimeToSeconds(), s);
    ASSERT_EQ(u.time.fraction, 0);
    ASSERT_TRUE(u.date.month >= 1 && u.date.month <= 12 && u.date.day >= 1 && u.date.day <= 31) << s;
  }
  EXPECT_EQ(At(1, 1, 1, 0, 0, 0).DateTimeToSeconds(), 0);
  EXPECT_EQ(At(2024, 3, 5, 9, 5, 7).DateTimeToSeconds(), DayNumber(2024, 3, 5) * 86400 + 9 * 3600 + 5 * 60 + 7);
  MDateTime t;
  t.SecondsToDateTime(0);
  EXPECT_EQ(Text(t.GetString()), "0001-01-01 00:00:00");
  t.SecondsToDateTime(-1);
  EXPECT_EQ(t.time.second, -1);  // negative counts give negative time fields
}

TEST(MDateTimeTest, NanoSecondsAndCompare) {
  MDateTime a = At(2024, 3, 5, 9, 5, 7, 10);
  MDateTime b = At(2024, 3, 5, 9, 5, 7, 11);
  EXPECT_EQ(a.DateTimeToNanoSeconds(), a.DateTimeToSeconds() * 1000000 + 10);
  EXPECT_EQ(a.Compare(b), -1);
  EXPECT_EQ(b.Compare(a), 1);
  EXPECT_EQ(a.Compare(a), 0);
  EXPECT_EQ(At(2023, 12, 31, 23, 59, 59).Compare(At(2024, 1, 1, 0, 0, 0)), -1);
}

TEST(MDateTimeTest, CurrentTime) {
  long long before = static_cast<long long>(std::time(nullptr));
  MDateTime utc = MDateTime::GetCurrentUTC();
  long long after = static_cast<long long>(std::time(nullptr));
  long long epoch = DayNumber(1970, 1, 1) * 86400;
  EXPECT_GE(utc.DateTimeToSeconds() - epoch, before);
  EXPECT_LE(utc.DateTimeToSeconds() - epoch, after);
  EXPECT_EQ(utc.time.fraction, 0);

  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  MDateTime l = MDateTime::GetCurrent();
  EXPECT_EQ(l.date.year, local.tm_year + 1900);
  EXPECT_EQ(l.time.fraction, 0);
  EXPECT_TRUE(l.date.month >= 1 && l.date.month <= 12);
}

TEST(MDateTimeTest, StoredTexts) {
  EXPECT_EQ(DateText(Date(2024, 3, 5)), "2024-03-05");
  MDateTime t = At(2024, 3, 5, 9, 5, 7, 123);
  EXPECT_EQ(Text(t.time.GetString(0)), "09:05:07");
  EXPECT_EQ(Text(t.time.GetString(1)), "09:05:07.123");
  EXPECT_EQ(Text(t.GetString()), "2024-03-05 09:05:07");
  t.time.fraction = 5;
  EXPECT_EQ(Text(t.time.GetString(1)), "09:05:07.5");
  EXPECT_EQ(MTime::ParseString(t.time.GetString(1)).fraction, 5);
}

TEST(MDateTimeTest, ParseString) {
  struct Case {
    char const* text;
    int y, mo, d, h, mi, s;
  } cases[] = {
      {"2024-03-05 09:05:07", 2024, 3, 5, 9, 5, 7},
      {"  2024-03-05 09:05:07 \n", 2024, 3, 5, 9, 5, 7},
      {"xyz 10:00", 0, 1, 1, 10, 0, 0},
      {"2024-03 10:00", 2024, 3, 1, 10, 0, 0},
      {"2024-03-05  9", 2024, 3, 5, 0, 0, 0},  // the time part starts with the second blank
      {"2024-03-05 9:30", 2024, 3, 5, 9, 30, 0},
  };
  for (Case const& c : cases) {
    MDateTime t = MDateTime::ParseString(c.text);
    EXPECT_EQ(t.date.year, c.y) << c.text;
    EXPECT_EQ(t.date.month, c.mo) << c.text;
    EXPECT_EQ(t.date.day, c.d) << c.text;
    EXPECT_EQ(t.time.hour, c.h) << c.text;
    EXPECT_EQ(t.time.minute, c.mi) << c.text;
    EXPECT_EQ(t.time.second, c.s) << c.text;
  }
  for (char const* bad : {"2024-03-05", "", "   ", "2024-03-05 ", "\t2024-03-05\t09:00"}) {
    try {
      MDateTime::ParseString(bad);
      ADD_FAILURE() << bad;
    } catch (MException const& e) {
      EXPECT_EQ(Text(e.message), "Invalid datetime format.");
      EXPECT_EQ(e.code, 0);
    }
  }
  MTime time = MTime::ParseString("7:8:9.250");
  EXPECT_EQ(time.hour, 7);
  EXPECT_EQ(time.second, 9);
  EXPECT_EQ(time.fraction, 250);
}

TEST(MDateTimeTest, DisplayTexts) {
  EXPECT_EQ(Text(MLocale::DateToString(Date(2024, 3, 5))), "5.3.2024");
  EXPECT_EQ(Text(MLocale::TimeToString(9, 5, 7)), "9:05:07");
  EXPECT_EQ(Text(MLocale::DateTimeToString(At(2024, 3, 5, 9, 5, 7))), "5.3.2024 9:05:07");

  struct Duration {
    long long seconds;
    char const* expected;
  } durations[] = {
      {86400 + 3600 + 61, "1 days, 1 hours"},
      {3661, "1 hours, 1 min"},
      {59, "0 min, 59 sec"},
      {86400, "1 days, 0 hours"},
      {0, "0 min, 0 sec"},
      {3599, "59 min, 59 sec"},
  };
  for (Duration const& d : durations) EXPECT_EQ(Text(MLocale::SecondsToStringLong(d.seconds)), d.expected);

  struct Ms {
    double seconds;
    char const* expected;
  } ms[] = {
      {0.0, "0 ms"},    {0.00005, "0.050 ms"}, {0.0005, "0.50 ms"}, {0.005, "5.0 ms"},       {0.0625, "63 ms"},
      {2.5, "2500 ms"}, {-0.02, "-20 ms"},     {1e-21, "0 ms"},     {-0.00005, "-0.050 ms"},
  };
  for (Ms const& m : ms) EXPECT_EQ(Text(MLocale::MillisecondsToString(m.seconds)), m.expected) << m.seconds;
}

TEST(MDateTimeTest, DurationPatternsPassTheTranslator) {
  MTranslator table;
  table.Add("{0} hours, {1} min", "", "{0} h {1} m");
  MTranslator::Translator = &table;
  EXPECT_EQ(Text(MLocale::SecondsToStringLong(3661)), "1 h 1 m");
  EXPECT_EQ(Text(MLocale::SecondsToStringLong(61)), "1 min, 1 sec");
  MTranslator::Translator = nullptr;
}
