#pragma once

#include "core/MString.h"

class MXmlItem;

// An installation over an earlier one of the same product in the same folder: the record it
// saves as "setup.state" keeps what the earlier record lists as installed, so that its
// uninstaller removes what any of the installations put there, and only that.
//
// What is kept of the earlier record, without what the new one lists already:
// - the "file" and "dir" items of every "files" element whose own destination or a copy's is
//   enabled: merged into the new element that places its tree the same way (same enabled
//   destinations, copies, renamings and flags), otherwise the element is appended whole. A kept
//   item the new installation did not write becomes op "leave", so that a later run of the
//   engine over the record (an update) writes nothing for it; files the earlier installation
//   deleted and items the engine would refuse are not kept;
// - its "package" records (one of the same "name" and "time" is there already);
// - its "time" (the newest installed update) when it is later than the new record's.
//
// A record of another product, one that cannot be read, or a link in its place leaves the new
// record as it is: nothing of another installation is claimed for this one.
namespace MEarlierInstallation {

// The two records are of one installation: their "installationname" (else "name") without
// whitespace, compared as the registry of installations compares its keys.
bool IsSameInstallation(MXmlItem const& record, MXmlItem const& earlier);

// Adds to record what earlier lists as installed and record does not (see above); it only appends
// items and sets attributes, so what others hold of the record stays valid.
void Keep(MXmlItem& record, MXmlItem const& earlier);

// Keep with the "setup.state" in the folder, when there is one of the same installation that can
// be read; never throws.
void KeepFromFolder(MXmlItem& record, MString const& folder);

}  // namespace MEarlierInstallation
