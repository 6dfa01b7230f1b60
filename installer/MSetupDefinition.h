#pragma once

#include "core/MList.h"
#include "core/MString.h"

class MXmlItem;

// Reading rules shared by every reader of a setup definition and of "setup.state" (the wizard,
// the engine, the uninstaller, the update manager, the downloader). The definition stays an
// MXmlItem; these functions only read it.
//
// - Element, attribute and keyword names are matched ignoring case; the root's name is not read.
// - Integers are decimal text: an optional '-' and digits up to the first other character, text
//   without digits gives 0 ("1x" is 1, "yes" is 0). A flag is set when the whole number is not 0.
// - A required attribute that is absent throws "Could not find required attribute ({0}).".
// - Platform twins: an attribute whose name ends in "mac" wins over its plain twin
//   ("requiredmac", "setupmac", "destinationmac", "defaultmac", "updateaddressmac"); "mac" 0
//   excludes an element (default 1).
//
// Vocabulary (attribute: type, default):
//   root: "name" text, required; "installationname" text, "name"; "id" text; "updateaddress",
//     "updateaddressmac" host[/path]; "exitconfirm" text; "update" flag, 0; state only:
//     "mainpath" folder, "adminrights" flag (low 8 bits), "time" date text, "package" items.
//   root children: "uninstall" (text, "Execute"), "topimage", "leftimage", "onstart",
//     "onsuccess", "onabort", "onerror" ("info": "type", "title"; "execute": "destination"
//     required, "wait" 0, "enabled"), "licence" ("agreetext"), "configuration", "files",
//     "directory", "shortcut", "shortcutdirectory", "executeupdate" ("enabled" 0),
//     "updateinformation".
//   "configuration": "mac" 1, "name" and "id" required when offered, "setup"/"setupmac" 1, "x64" 0.
//   "files" and its "copy" children: "enabled" 0, "required"/"requiredmac" 0, "mac" 1, "name",
//     "configurations", "destination"/"destinationmac", "currentpath" (required when processed),
//     "createpath" 1, "ignoresubdirs" 0; on "files" only: "uninstall" 1, "rewritable" 1, "path",
//     "removelastfilefrompath" 0. "copy" children "extension": "src", "dst", both required.
//   "dir": "name" and "op" required, "rewritable" 1, "uninstall" 1, "path".
//   "file": "name" and "op" required, "filestart" and "filesize" (64-bit) required when read.
//   "directory": "id", "name" required, "mac" 1, "x64" 0, "Hidden" 0, "default"/"defaultmac",
//     "defaultmac" children, "Available" (absent counts as 1), "path".
//   "shortcutdirectory": "name" required. "shortcut": "name" required, "destination" required
//     unless "preset", "arguments", "preset" ("uninstall" or "update"), "desktop" 0.
//   update element: "name", "time", "size" required, "package" 0, "filename", "showinfo",
//     "restart" 0, "execute".
//   Keyword values ("op", "type", "preset") compare ignoring case.
namespace MSetupDefinition {

// The decimal value of a text by the rules above.
long long ToInteger(MString const& text);

// The attribute as an integer, or the default when it is absent.
long long GetInteger(MXmlItem const& item, MString const& name, long long defaultValue);
// The attribute as a flag (the whole number is not 0), or the default when it is absent.
bool GetFlag(MXmlItem const& item, MString const& name, bool defaultValue);
// Required attributes: throw "Could not find required attribute ({0})." when absent.
MString GetRequired(MXmlItem const& item, MString const& name);
long long GetRequiredInteger(MXmlItem const& item, MString const& name);

// The platform twin name + "mac" when present, else the attribute, else the default.
MString GetPlatformText(MXmlItem const& item, MString const& name, MString const& defaultValue);
bool HasPlatformText(MXmlItem const& item, MString const& name);
bool GetPlatformFlag(MXmlItem const& item, MString const& name, bool defaultValue);

// False when the element's "mac" is 0.
bool IsForThisPlatform(MXmlItem const& item);

// A keyword value equals the word, ignoring case.
bool IsKeyword(MString const& value, char const* word);

// The element's name is the word, ignoring case.
bool IsNamed(MXmlItem const& item, char const* name);

// Appends the direct sub-items with the name, in document order.
void GetSubItems(MXmlItem const& item, MString const& name, MPointerList<MXmlItem>& list);

}  // namespace MSetupDefinition
