#pragma once

#include <string>

#include "core/MString.h"

// Shared helpers of the file-system functions and file streams (not for other callers).
namespace MFileSystem {

// The zero-terminated UTF-8 form the system receives. False when the text holds a zero
// character: the system would read a shorter text and act on another object.
bool ToSystemPath(MString const& path, std::string& out);
// A name or path the system reported, decoded from UTF-8.
MString FromSystemPath(char const* bytes);

// The same code units.
bool IsSameText(MString const& a, MString const& b);


// True when the corrected path names the root folder: lexically ("", "//", "/a/..", "/.") or
// because it is the root's own folder (through a link in a parent folder).
bool IsRootFolder(MString const& correctedPath);

// Kinds of object as lstat sees them (links are not followed).
enum class Kind { None, Folder, Link, Other };
Kind GetKind(MString const& correctedPath);

// The mount points of /proc/self/mounts-formatted text that name volumes: "/" and those mounted
// from a device ("/dev/...") or a network file system. Octal escapes are decoded.
void ParseMountTable(std::string const& text, MStringList& mountPoints);

}  // namespace MFileSystem
