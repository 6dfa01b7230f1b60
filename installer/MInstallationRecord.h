#pragma once

#include <string>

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
// Loads a record (or the registry of installations, bounded alike) from stream, plain or
// compressed; past the bound the load's MException, with record holding what was built before.
void Load(MXmlItem& record, MStream& stream);

}  // namespace MInstallationRecord
