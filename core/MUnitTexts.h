#pragma once

#include "core/MString.h"

// Short display texts of audio parameter values, used by the value types of the widgets for their
// captions and scale labels. Stateless; any thread.

// A linear gain factor in decibels: "-6.02 dB", "-20.0 dB"; "silence" for 0. Gains of 0 or more.
MString MVOLUMETOSTRING(double const& gain);
// A frequency: "0.5000 Hz", "440 Hz", "12.3 kHz".
MString MFREQUENCYTOSTRING(double const& hertz);
// The nearest note with its deviation, 440 Hz being A of octave 5: "A5 (+20 cents)"; the empty text
// for 0 and negative frequencies.
MString MFREQUENCYTOSTRINGASNOTEWITHCENTS(double const& hertz);
// A stereo position from -1 (left) to 1 (right): "50% left", "center", "75% right".
MString MPANTOSTRING(double const& position);
// A phase as a fraction of a cycle: degrees and percent of a cycle, "90° (25.0%)".
MString MPHASETOSTRING(double const& cycles);

// "C", "C#", "D", ... "B".
extern char const* const MNoteNames[12];
