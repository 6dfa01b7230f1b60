#pragma once

#include <string>
#include <vector>

#include "core/MString.h"
#include "core/MThreadPace.h"

class MControl;

// The window script of test builds (CMake option MSETUP_SCRIPTING): rules that act on the
// program's windows as a user would, and a transcript of what the windows showed. The program
// reads the file named by MSETUP_SCRIPT at start; the shipped program has none of this.
//
// The file: the first line names the window system, "headless" or "x11". Then, one per line
// (blank lines and lines starting with "#" are skipped):
//   transcript <file>      lines are appended to the file (both processes of a relaunch append)
//   limit <ms>             how long a modal window may wait without a rule (10000 by default)
//   window <id or caption> | <action> [| <target> [| <value>]]   a rule for that window
//   window <id or caption> @ <control> | ...      only while it shows that control (a page's id)
//   window <id or caption> @ !<control> | ...     only while it does not show it
//   box <text> | <action> [| <target> [| <value>]]               a rule for a message box
//                                                                 whose message holds the text
//   once window ... | ...  or  once box ... | ...                 a rule that fires at one showing
//                                                                 only, the first it matches
//   after <ms> window ... | ...  (also after once, and for boxes) a rule that fires only once the
//                                                                 showing is that old
// with the actions
//   click | <control>              left click on the visible control with that id or shown text
//                                  (a button is pressed as its key would press it)
//   check | <control> | <0|1|2>    clicks a check box until it holds the state
//   clickcheck | <list> | <row>    left click on the check rectangle of the row (counted from 0)
//                                  of a component list or list box, scrolled into view first
//   type | <control> | <text>      focuses the control and types the text ("text" in double quotes
//                                  keeps its spaces; \n in it is a line feed)
//   answer | <button>              clicks the box's button (id or caption) and logs the box
//   end | <none|ok|cancel|yes|no>  ends the window's modal run with the value
//   screenshot | <file>            saves the window's pixels as PNG
//   text | <control>               writes the control's shown text to the transcript
//   pick | <folder>                selects the folder (absolute path) in a directory dialog's tree
//   close                          the window manager's close request (the caption's close)
//   stop                           ends the program (status 0)
// At every turn of a loop and every flush of a window's events the innermost visible modal window
// is matched: the first rule that matches it and has not yet fired for this showing of the window
// fires. A box the window opened does not end its showing: back on top, the window fires no rule
// again. A modal loop that waits longer than the limit without one ends the program with status 3
// after "script ran dry <window id>" (a window shown while the program works, like a progress
// window, only flushes and never runs dry, unless it runs a loop of its own while it awaits a
// worker). While a worker thread runs (MThread), the loop's
// time is the worker's real time: virtual time does not run ahead of the clock on the wall, so the
// limit waits for real work. A rule that cannot act (no such control) ends the program the same
// way after "script error: <message>". GUI thread.
class MSetupScript {
public:
  struct Rule {
    bool box = false;
    bool once = false;
    int afterMs = 0;  // the showing's age before the rule may fire
    std::string key;
    std::string showing;  // a visible control the window must hold, when not empty
    bool absent = false;  // ... or must not hold
    std::string action;
    std::string target;
    std::string value;
  };

  // Reads a script's text; throws MException "Window script line {0}: {1}" for a line it cannot
  // read.
  void Parse(std::string const& text);
  // Reads MSETUP_SCRIPT when it is set: false without it. Throws as Parse, and
  // "Cannot read the window script \"{0}\"." for a file it cannot read.
  bool LoadFromEnvironment();

  // Makes this script the one MEventLoop::TurnHook plays; null removes it.
  static void Install(MSetupScript* script);
  // One turn: logs new windows, fires a rule or, in a loop, checks the limit.
  void Turn(bool inLoop);

  void WriteTranscript(std::string const& line);

  std::string windowSystem;
  std::string transcript;
  int limitMs = 10000;
  std::vector<Rule> rules;

private:
  void Fire(Rule const& rule, MControl& window);
  void LogWindows();

  // A window as the script knows it: its address and its id, since a new window may take the
  // address of one just destroyed.
  struct Seen {
    MControl* window = nullptr;
    MString id;
    bool Is(MControl* other) const;
  };
  struct Showing {
    Seen window;
    long long start = 0;  // when the window showed
    long long since = 0;  // when it last acted (or came back on top)
    std::vector<bool> fired;
  };
  // The window's showing: a new one for a window not yet on the stack of showings.
  Showing& ShowingOf(MControl& window, long long now);

  std::vector<Seen> known_;
  std::vector<Showing> showings_;  // of the modal windows shown, the innermost last
  std::vector<bool> spent_;        // the "once" rules that fired
  bool dry_ = false;
  // A rule fired whose input may still wait in the global event queue for its handlers.
  bool delivering_ = false;
  // Virtual time waits for running workers.
  MThreadPace pace_;
};
