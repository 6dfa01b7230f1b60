/*
 * Maps priority keywords to enumerators through one name table.
 */
#include "core/MThreadPriority.h"

#include "core/MKeywordResolver.h"

// In Enum's order: Low is 2 and Names[2] is "Low".
constexpr char const* const MThreadPriority::Names[] = {
    "Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical",
};

MThreadPriority::Enum MThreadPriority::ParseString(MString const& text) { return MParseKeyword<Names>(text, Idle); }
