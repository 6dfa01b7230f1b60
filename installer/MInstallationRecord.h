#pragma once

#include <string>

#include "core/MException.h"
#include "core/MString.h"
#include "io/MInstallationNames.h"

class MStream;
class MXmlItem;

// Where an installation keeps its record ("setup.state", in the product's folder) and how a record
// that a user may have written is read: no more than MaxSize bytes of text, and a tree no larger
// than sixteen times that in memory, whatever the file holds. Any thread.
namespace MInstallationRecord {

constexpr char const* FileName = MInstallationNames::Record;
// The most bytes of a record that are read.
constexpr long long MaxSize = 32ll << 20;

// The record's path in a normalized folder.
std::string PathIn(std::string const& folder);
// The record's path in a folder as the file functions take it.
MString PathIn(MString const& folder);

// A record refused for its size before any of it was read; the message names the record (when
// its path is known) and the bound.
class TooLarge : public MException {
public:
  explicit TooLarge(MString const& path);
};

// Loads a record (or the registry of installations, bounded alike) from stream, plain or
// compressed. A stream that tells its size and holds more than MaxSize bytes from its position
// throws TooLarge (naming path) before any of it is read; past the bound while reading, the
// load's MException, with record holding what was built before.
void Load(MXmlItem& record, MStream& stream, MString const& path = MString());

}  // namespace MInstallationRecord
