/*
 * Turns an icon keyword into its enumerator through a table that runs parallel to MStdIcon::Enum,
 * with ParseString handing that table to the shared keyword parser. Position is what ties a
 * keyword to its icon: "add" is entry 16, and so is Add, so a new icon goes into both lists at the
 * same place. The array takes its size from the keywords, so a missing or extra one clashes with
 * the header's Names[Book + 1] and does not compile, while two swapped ones compile unnoticed.
 */
#include "core/MStdIcon.h"

#include "core/MKeywordResolver.h"

// The enumerators and keywords are laid out as tables.
// clang-format off

constexpr char const* const MStdIcon::Names[] = {
    "left", "right", "up", "down", "leftthick", "rightthick", "upthick", "downthick", "leftthin",
    "rightthin", "upthin", "downthin", "righttriangle", "lefttriangle", "uptriangle",
    "downtriangle", "add", "delete", "replace", "moveup", "movedown", "duplicate", "merge",
    "report", "list", "eye", "rotate", "plus", "minus", "mul", "div", "close", "maximize",
    "unmaximize", "minimize", "fullscreen", "help", "collapse", "collapseh", "load", "save",
    "saveas", "deletefile", "download", "upload", "export", "import", "directory", "directoryup",
    "ok", "cancel", "default", "enable", "pencil", "selector", "eraser", "hand", "aim", "arrow",
    "undo", "redo", "snaphorizontal", "snapvertical", "grid", "fadeout", "fadein", "lock",
    "unlock", "clipboard", "clipboardcopy", "clipboardpaste", "play", "mute", "pause", "record",
    "start", "stop", "repeat", "rewindleft", "rewindright", "nextsong", "prevsong", "input",
    "sidechain", "output", "invertphase", "eject", "panic", "sound", "zoomin", "zoomout",
    "zoomdefault", "parallel", "serial", "swap", "feedback", "bullet1", "bullet2", "bullet3",
    "checkboxoff", "checkboxon", "checkboxgrayed", "www", "mail", "message", "phone", "video",
    "audio", "midi", "facebook", "twitter", "youtube", "thumbup", "thumbdown", "starfull",
    "starempty", "heartfull", "heartempty", "presets", "randomize", "process", "settings", "menu",
    "reset", "analyse", "normalize", "search", "dragndrop", "keyboard", "tap", "style", "eq",
    "graph", "clock", "layout", "morphing", "network", "link", "bypass", "user", "signal", "pin",
    "paperclip", "bell", "book",
};

MStdIcon::Enum MStdIcon::ParseString(MString const& text) {
  // Left is also the result for "left", so a caller cannot tell an unknown keyword from that one.
  return MParseKeyword<Names>(text, Left);
}
