/*
 * Checks the functions that turn plain numbers into display texts for volume, frequency, notes,
 * pan and phase, and the table of note names. Each conversion test passes a function and a list of
 * value and text pairs to one shared helper, which reports the failing value. The pairs sit on the
 * edges where a format, a unit or a rounding changes.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/MUnitTexts.h"
#include "tests/support/MTestText.h"

namespace {

struct Case {
  double value;
  char const* expected;
};

void Check(MString (*function)(double const&), std::initializer_list<Case> cases) {
  for (Case const& c : cases) EXPECT_EQ(Text(function(c.value)), c.expected) << c.value;
}

}  // namespace

// Decibels are 20 * log10(value), so 0.5 gives -6.02 and 10 gives 20.0. Zero has no logarithm, and
// a value as small as 1e-21 reads as silence as well.
TEST(MUnitTextsTest, Volume) {
  Check(MVOLUMETOSTRING, {{0.0, "silence"},
                          {1e-21, "silence"},
                          {1.0, "0.00 dB"},
                          {0.5, "-6.02 dB"},
                          {0.1, "-20.0 dB"},
                          {2.0, "6.02 dB"},
                          {3.16, "9.99 dB"},
                          {10.0, "20.0 dB"}});
}

// The unit follows the value before rounding: 9999.5 rounds to 10000 but stays in Hz, while
// 10000.0 becomes 10.0 kHz.
TEST(MUnitTextsTest, Frequency) {
  Check(MFREQUENCYTOSTRING, {{0.0, "0 Hz"},
                             {9.99e-6, "0 Hz"},
                             {0.5, "0.5000 Hz"},
                             {1.0, "1.00 Hz"},
                             {440.0, "440 Hz"},
                             {99.96, "100.0 Hz"},
                             {1234.5, "1235 Hz"},
                             {9999.5, "10000 Hz"},
                             {10000.0, "10.0 kHz"},
                             {12345.0, "12.3 kHz"},
                             {-440.0, "-440 Hz"},
                             {-440.5, "-440 Hz"}});  // half up: floor(-440.5) + 1
}

// A semitone has 100 cents, and the nearest note is named. 452.89 Hz lies 49.99 cents above A5 and
// rounds to +50, while 452.9 Hz lies 50.03 above and so becomes A#5 at -50.
TEST(MUnitTextsTest, NoteWithCents) {
  Check(MFREQUENCYTOSTRINGASNOTEWITHCENTS, {{440.0, "A5 (0 cents)"},
                                            {445.0, "A5 (+20 cents)"},
                                            {435.0, "A5 (-20 cents)"},
                                            {261.6256, "C5 (0 cents)"},
                                            {27.5, "A1 (0 cents)"},
                                            {452.89, "A5 (+50 cents)"},
                                            {452.9, "A#5 (-50 cents)"},
                                            {8.1758, "C0 (0 cents)"},
                                            {4.0, "C-1 (-38 cents)"},
                                            {0.0, ""},
                                            {-440.0, ""},
                                            {1e-300, ""},  // more than 100 octaves down
                                            {INFINITY, ""},
                                            {NAN, ""}});
}

// The percentage is cut and not rounded: -0.256 reads 25% left.
TEST(MUnitTextsTest, Pan) {
  Check(MPANTOSTRING, {{1e-21, "center"},
                       {-1e-21, "center"},
                       {-0.5, "50% left"},
                       {-0.256, "25% left"},
                       {-1.0, "100% left"},
                       {0.75, "75% right"},
                       {0.001, "0% right"}});
}

// Phase is a fraction of a full turn, so 0.25 is 90 degrees. The doubled backslash makes the
// expected text contain the escape's characters, not the degree sign.
TEST(MUnitTextsTest, Phase) {
  Check(MPHASETOSTRING, {{0.25, "90\\u00B0 (25.0%)"},
                         {0.5, "180\\u00B0 (50.0%)"},
                         {1.0, "360\\u00B0 (100.0%)"},
                         {-0.125, "-45\\u00B0 (-12.5%)"},
                         {1e-21, "0\\u00B0 (0%)"}});
}

TEST(MUnitTextsTest, NoteNames) {
  char const* expected[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  for (int i = 0; i < 12; ++i) EXPECT_STREQ(MNoteNames[i], expected[i]);
}
