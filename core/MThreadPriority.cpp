#include "core/MThreadPriority.h"

#include "core/MKeywordResolver.h"

char const* const MThreadPriority::Names[7] = {
    "Idle", "Lowest", "Low", "Normal", "High", "Highest", "Critical",
};

MThreadPriority::Enum MThreadPriority::ParseString(MString const& text) {
  static MKeywordResolver<7> resolver(Names);
  return MParseKeyword(resolver, text, Idle);
}
