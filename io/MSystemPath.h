#pragma once

#include "io/MFile.h"

// The system folders by kind: the maker's shared and per-user data folders, documents,
// applications, menus, desktop, fonts and temporary folders. "~" in the table stands for HOME.
// Get creates a missing folder on every call; nothing is cached. Any thread.
struct MFile::SystemPath {
  enum Enum {
    Data,                   // /Library/Application Support/Quorvant
    UserData,               // ~/Library/Application Support/Quorvant
    User,                   // ~
    Documents,              // /Users/Shared/Documents
    UserDocuments,          // ~/Documents
    ProgramFiles,           // /Applications
    Components,             // /System/Library
    StartMenu,              // /Library/Application Support/Quorvant/Menu
    UserStartMenu,          // ~/Library/Application Support/Quorvant/Menu
    StartMenuPrograms,      // /Library/Application Support/Quorvant/Menu
    UserStartMenuPrograms,  // ~/Library/Application Support/Quorvant/Menu
    Desktop,                // ~/Desktop
    UserDesktop,            // ~/Desktop
    System,                 // /System
    Fonts,                  // /Library/Fonts
    Temp,                   // ~/Downloads
    Logs,                   // ~/Music
    Movies,                 // ~/Movies
    Pictures,               // ~/Pictures
    DataTemp,               // /Library/Application Support/Quorvant/tmp
    UserDataTemp,           // UserData + "/!temp"
  };

  // The path-macro keywords of kinds Data to Logs, in kind order.
  static char const* const Names[Logs + 1];

  // The absolute folder of the kind, created when missing. For every kind but UserDataTemp a
  // folder that cannot be created is returned all the same; UserDataTemp throws the error of
  // CreatePath.
  static MString Get(Enum kind);
  // The absolute folder of the kind as Get gives it, without creating anything: for a name that
  // is only shown or expanded, where making the folder waits for a step that writes into it.
  static MString Locate(Enum kind);
};
