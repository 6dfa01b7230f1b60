#include "installer/script/MSetupScript.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/MError.h"
#include "core/MEventBase.h"
#include "core/MException.h"
#include "core/MLocale.h"
#include "draw/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MEventLoop.h"
#include "gui/MKeyInput.h"
#include "gui/MSystemEventParams.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "installer/MComponentListBoxItem.h"
#include "io/MClipboard.h"
#include "lists/MDirectoryDialog.h"
#include "lists/MDirectoryTreeControl.h"
#include "lists/MListBox.h"
#include "richtext/MControlContent.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MEdit.h"
#include "widgets/MMessageDialog.h"
#include "widgets/MStatic.h"

namespace {

MSetupScript* installed = nullptr;

void PlayInstalled(bool inLoop) {
  if (installed) installed->Turn(inLoop);
}

std::string Bytes(MString const& text) {
  MCHARBuffer const bytes = text.GetUTF8(false);
  return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", static_cast<std::size_t>(bytes.GetSize()));
}

MString FromBytes(std::string const& bytes) {
  MString text;
  text.SetUTF8(bytes.c_str());
  return text;
}

// A text on one transcript line: line feeds as "\n", backslashes doubled.
std::string Escaped(MString const& text) {
  std::string out;
  for (char c : Bytes(text)) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\\')
      out += "\\\\";
    else if (c != '\r')
      out += c;
  }
  return out;
}

// Stands between the program and the clipboard the window system installed, and writes the text
// the program puts there into the transcript.
class TranscribingClipboard : public MClipboardSystem {
public:
  void Put(MString const& flavor, MBuffer const& bytes) override {
    inner->Put(flavor, bytes);
    if (!installed || MLocale::CompareStrings(flavor, MString(MClipboard::TextFlavor)) != 0) return;
    // UTF-16 units in the processor's order; the text ends at the first zero unit.
    int const units = bytes.GetSize() / 2;
    MWCHARBuffer text;
    text.Allocate((units + 1) * 2);
    std::memcpy(text.GetWritableBytes(), bytes.GetBytes(), std::size_t(units) * 2);
    text.GetWritablePointer()[units] = 0;
    installed->WriteTranscript("clipboard \"" + Escaped(MString(text.GetPointer())) + "\"");
  }
  bool Fetch(MString const& flavor, MBuffer& bytes) override { return inner->Fetch(flavor, bytes); }

  MClipboardSystem* inner = nullptr;
} transcribingClipboard;

// The window system may put its clipboard in place after the script started: the watcher goes in
// front of whichever is there.
void WatchClipboard() {
  MClipboardSystem& current = MClipboard::GetSystem();
  if (&current == &transcribingClipboard) return;
  transcribingClipboard.inner = &current;
  MClipboard::Install(&transcribingClipboard);
}

std::string Trimmed(std::string const& text) {
  std::size_t const start = text.find_first_not_of(" \t\r");
  if (start == std::string::npos) return std::string();
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

// A value in double quotes is taken as written, spaces at its ends included, with "\n" for a
// line feed and "\\" for a backslash; any other value as it stands.
std::string Unquoted(std::string const& value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return value;
  std::string out;
  for (std::size_t i = 1; i + 1 < value.size(); ++i) {
    if (value[i] == '\\' && i + 2 < value.size() && (value[i + 1] == 'n' || value[i + 1] == '\\'))
      out += value[++i] == 'n' ? '\n' : '\\';
    else
      out += value[i];
  }
  return out;
}

bool SameId(MString const& a, MString const& b) { return MLocale::CompareStrings(a, b) == 0; }

bool Same(MString const& a, std::string const& b) { return MLocale::CompareStringsNoCS(a, FromBytes(b)) == 0; }

MString ShownText(MControl& control) {
  if (auto* edit = dynamic_cast<MEdit*>(&control)) return edit->GetDisplayedText();
  if (auto* content = dynamic_cast<MControlContent*>(&control)) return content->GetContent().GetText();
  return MString();
}

MControl* FindVisible(MControl& root, std::string const& key) {
  for (int i = 0; i < root.Children.GetCount(); ++i) {
    MControl& child = *root.Children[i];
    if (!child.IsVisible()) continue;
    if (Same(child.ID, key) || Same(ShownText(child), key)) return &child;
    if (MControl* found = FindVisible(child, key)) return found;
  }
  return nullptr;
}

MControl* InnermostModalWindow() {
  if (!MWindowsInstance) return nullptr;
  MList<MControl, MItemType::BorrowedPointer>& windows = MWindowsInstance->Windows;
  for (int i = windows.GetCount() - 1; i >= 0; --i) {
    MControl* window = windows[i];
    if (window->Flags.Modal && window->IsVisible()) return window;
  }
  return nullptr;
}

// A left press and release at the point in the control's own coordinates.
void ClickAt(MControl& window, MControl& control, int x, int y) {
  MSystemEventParams record;
  record.x = control.TotalPosition.x + x;
  record.y = control.TotalPosition.y + y;
  record.type = MSystemEventParams::LeftDown;
  record.buttons = MSystemEventParams::LeftButton;
  window.EventDispatcher(record);
  record.type = MSystemEventParams::LeftUp;
  record.buttons = 0;
  window.EventDispatcher(record);
}

void Click(MControl& window, MControl& control) {
  // A button is pressed as its key would press it, wherever the layout put it.
  if (auto* button = dynamic_cast<MButton*>(&control)) {
    button->UnpushKey(control.Size.x / 2, control.Size.y / 2);
    return;
  }
  ClickAt(window, control, control.Size.x / 2, control.Size.y / 2);
}

// A click on the check rectangle of the list's row, scrolled into view first; false when the
// control is no list of that kind.
template <class List>
bool ClickRowCheckOf(MControl& window, MControl& control, std::string const& target, int row) {
  auto* list = dynamic_cast<List*>(&control);
  if (!list) return false;
  if (!list->IsItem(row)) MThrow(0, "Window script: the list \"{0}\" has no row {1}.", FromBytes(target), row);
  list->EnsureVisible(row);
  MRectT<int> const check = list->GetItemCheckRect(row);
  ClickAt(window, *list, (check.left + check.right) / 2, (check.top + check.bottom) / 2);
  return true;
}

void ClickRowCheck(MControl& window, MControl& control, std::string const& target, std::string const& value) {
  int const row = std::atoi(value.c_str());
  if (!ClickRowCheckOf<MComponentListBox>(window, control, target, row) &&
      !ClickRowCheckOf<MListBox>(window, control, target, row))
    MThrow(0, "Window script: \"{0}\" is no list.", FromBytes(target));
}

// Each character as the key that types it, on the road of every back end's keys.
void Type(MControl& window, MString const& text) {
  for (int i = 0; i < text.GetLength(); ++i) {
    MKeyStroke stroke;
    stroke.character = static_cast<std::uint16_t>(text[i].code);
    MDispatchKeyStroke(window, stroke);
    stroke.press = false;
    MDispatchKeyStroke(window, stroke);
  }
}

MControl& Need(MControl& window, std::string const& key) {
  MControl* control = FindVisible(window, key);
  if (!control)
    MThrow(0, "Window script: there is no visible control \"{0}\" in window \"{1}\".", FromBytes(key), window.ID);
  return *control;
}

[[noreturn]] void End(MSetupScript& script, std::string const& line, int status) {
  script.WriteTranscript(line);
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  _exit(status);
}

}  // namespace

void MSetupScript::Parse(std::string const& text) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](char const* why) { MThrow(0, "Window script line {0}: {1}", static_cast<long long>(number), why); };
  while (std::getline(in, line)) {
    ++number;
    line = Trimmed(line);
    if (line.empty() || line[0] == '#') continue;
    if (windowSystem.empty()) {
      if (line != "headless" && line != "x11") fail("the first line must be \"headless\" or \"x11\".");
      windowSystem = line;
      continue;
    }
    if (line.rfind("transcript ", 0) == 0) {
      transcript = Trimmed(line.substr(11));
      continue;
    }
    if (line.rfind("limit ", 0) == 0) {
      limitMs = std::atoi(line.c_str() + 6);
      if (limitMs <= 0) fail("the limit must be a positive number of milliseconds.");
      continue;
    }
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
      std::size_t const bar = line.find('|', start);
      parts.push_back(Trimmed(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    Rule rule;
    std::string match = parts[0];
    if (match.rfind("once ", 0) == 0) {
      rule.once = true;
      match = Trimmed(match.substr(5));
    }
    if (match.rfind("after ", 0) == 0) {
      std::size_t const end = match.find(' ', 6);
      rule.afterMs = std::atoi(match.substr(6, end == std::string::npos ? std::string::npos : end - 6).c_str());
      if (rule.afterMs <= 0 || end == std::string::npos) fail("\"after\" needs a positive number of milliseconds.");
      match = Trimmed(match.substr(end));
    }
    if (match.rfind("window ", 0) == 0) {
      rule.key = Trimmed(match.substr(7));
      std::size_t const at = rule.key.find(" @ ");
      if (at != std::string::npos) {
        rule.showing = Trimmed(rule.key.substr(at + 3));
        rule.key = Trimmed(rule.key.substr(0, at));
        if (!rule.showing.empty() && rule.showing[0] == '!') {
          rule.absent = true;
          rule.showing = Trimmed(rule.showing.substr(1));
        }
      }
    } else if (match.rfind("box ", 0) == 0) {
      rule.box = true;
      rule.key = Trimmed(match.substr(4));
    } else {
      fail("a rule starts with \"window\" or \"box\".");
    }
    if (parts.size() < 2 || rule.key.empty()) fail("a rule needs a window and an action.");
    rule.action = parts[1];
    if (parts.size() > 2) rule.target = parts[2];
    if (parts.size() > 3) rule.value = Unquoted(parts[3]);
    static char const* const needsTarget[] = {"click", "check", "clickcheck", "type", "answer", "end", "screenshot",
                                             "text", "pick"};
    bool known = rule.action == "stop" || rule.action == "close";
    for (char const* name : needsTarget) {
      if (rule.action == name) {
        known = true;
        if (rule.target.empty()) fail("the action needs a target.");
      }
    }
    if (!known) fail("unknown action.");
    if ((rule.action == "check" || rule.action == "clickcheck" || rule.action == "type") && parts.size() < 4)
      fail("the action needs a value.");
    if (rule.action == "end") {
      bool valid = false;
      for (char const* name : MModalValue::Names) valid = valid || rule.target == name;
      if (!valid) fail("unknown modal value.");
    }
    rules.push_back(rule);
  }
  if (windowSystem.empty()) fail("the script is empty.");
}

bool MSetupScript::LoadFromEnvironment() {
  char const* path = std::getenv("MSETUP_SCRIPT");
  if (!path || !*path) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) MThrow(0, "Cannot read the window script \"{0}\".", FromBytes(path));
  std::ostringstream text;
  text << in.rdbuf();
  Parse(text.str());
  return true;
}

void MSetupScript::Install(MSetupScript* script) {
  installed = script;
  MEventLoop::TurnHook = script ? PlayInstalled : nullptr;
  if (script)
    WatchClipboard();
  else if (&MClipboard::GetSystem() == &transcribingClipboard)
    MClipboard::Install(transcribingClipboard.inner);
}

void MSetupScript::WriteTranscript(std::string const& line) {
  if (transcript.empty()) return;
  std::ofstream out(transcript, std::ios::app | std::ios::binary);
  out << line << '\n';
}

bool MSetupScript::Seen::Is(MControl* other) const { return other && other == window && SameId(other->ID, id); }

void MSetupScript::LogWindows() {
  if (!MWindowsInstance) return;
  std::vector<Seen> now;
  MList<MControl, MItemType::BorrowedPointer>& windows = MWindowsInstance->Windows;
  for (int i = 0; i < windows.GetCount(); ++i) {
    MControl* window = windows[i];
    // A window the user never saw (a wizard whose chain ended before it opened) is no window of
    // the run; it is logged once it shows.
    if (!window->Flags.Shown) continue;
    now.push_back(Seen{window, window->ID});
    bool seen = false;
    for (Seen const& old : known_) seen = seen || old.Is(window);
    if (!seen) WriteTranscript("window " + Bytes(window->ID) + " \"" + Escaped(window->Caption) + "\"");
  }
  known_ = now;
}

void MSetupScript::Turn(bool inLoop) {
  if (dry_) return;
  WatchClipboard();
  LogWindows();
  MControl* window = InnermostModalWindow();
  long long const now = MClock::Now();
  if (!window) {
    if (inLoop) pace_.Keep(now);
    return;
  }
  Showing& current = ShowingOf(*window, now);
  auto* box = dynamic_cast<MMessageDialogWindow*>(window);
  // A click reaches a button's handlers through the global event queue, which the module's timer
  // drains; the loop may turn before that (an event of the window system woke it). Until the
  // queue has been empty once, the last rule's input may not have acted yet: a Create whose prompt
  // has not opened would find the next rule ending its dialog, and the prompt never shows.
  if (delivering_ && MEventProcessor::Global.GetQueueCount() > 0) {
    if (inLoop) pace_.Keep(now);
    return;
  }
  delivering_ = false;
  for (std::size_t i = 0; i < rules.size(); ++i) {
    Rule const& rule = rules[i];
    if (current.fired[i] || (rule.once && i < spent_.size() && spent_[i])) continue;
    bool matches = false;
    if (rule.box)
      matches = box && box->InfoStatic && ShownText(*box->InfoStatic).Search(FromBytes(rule.key), 0) >= 0;
    else
      matches = (Same(window->ID, rule.key) || Same(window->Caption, rule.key)) &&
                (rule.showing.empty() || (FindVisible(*window, rule.showing) != nullptr) != rule.absent);
    if (!matches || now - current.start < rule.afterMs) continue;
    current.fired[i] = true;
    if (rule.once) {
      spent_.resize(rules.size(), false);
      spent_[i] = true;
    }
    current.since = now;
    WriteTranscript("rule " + std::to_string(i + 1) + " " + rule.action + " " + rule.target);
    delivering_ = true;
    try {
      Fire(rule, *window);
    } catch (MException& e) {
      // A rule that cannot act is the script's fault: the run stops here, as a dry one does.
      dry_ = true;
      End(*this, "script error: " + Bytes(e.message), 3);
    }
    return;
  }
  if (inLoop) pace_.Keep(now);
  if (inLoop && now - current.since > limitMs) {
    dry_ = true;
    End(*this, "script ran dry " + Bytes(window->ID), 3);
  }
}

MSetupScript::Showing& MSetupScript::ShowingOf(MControl& window, long long now) {
  bool const wasOnTop = !showings_.empty() && showings_.back().window.Is(&window);
  // Windows that ended are forgotten; a new window at the address of one of them is new.
  std::vector<MControl*> modal;
  if (MWindowsInstance) {
    MList<MControl, MItemType::BorrowedPointer>& windows = MWindowsInstance->Windows;
    for (int i = 0; i < windows.GetCount(); ++i)
      if (windows[i]->Flags.Modal && windows[i]->IsVisible()) modal.push_back(windows[i]);
  }
  std::erase_if(showings_, [&](Showing const& showing) {
    return std::none_of(modal.begin(), modal.end(), [&](MControl* w) { return showing.window.Is(w); });
  });
  auto const found = std::find_if(showings_.begin(), showings_.end(),
                                  [&](Showing const& showing) { return showing.window.Is(&window); });
  if (found == showings_.end()) {
    showings_.push_back(Showing{Seen{&window, window.ID}, now, now, std::vector<bool>(rules.size(), false)});
    return showings_.back();
  }
  // Back from a box it opened: the same showing, its fired rules stay fired; the limit counts
  // from the box's end.
  showings_.erase(found + 1, showings_.end());
  if (!wasOnTop) showings_.back().since = now;
  return showings_.back();
}

void MSetupScript::Fire(Rule const& rule, MControl& window) {
  if (rule.action == "stop") End(*this, "stop", 0);
  if (rule.action == "close") {
    // As a window manager's close reaches the window: it may ask, refuse or close.
    MOnNotifyParams params(&window);
    window.OnCloseHandler(params);
    return;
  }
  if (rule.action == "end") {
    for (int v = 0; v <= MModalValue::No; ++v) {
      if (rule.target == MModalValue::Names[v]) window.EndModal(static_cast<MModalValue::Enum>(v));
    }
    return;
  }
  if (rule.action == "screenshot") {
    MBitmap bitmap;
    if (MWindowsInstance && MWindowsInstance->WindowSystem &&
        MWindowsInstance->WindowSystem->GetScreenshot(window, bitmap)) {
      bitmap.SavePNG(FromBytes(rule.target));
      WriteTranscript("screenshot " + rule.target);
    }
    return;
  }
  if (rule.action == "pick") {
    auto* dialog = dynamic_cast<MDirectoryDialog*>(&window);
    if (!dialog || !dialog->Tree) MThrow(0, "Window script: \"{0}\" is no directory dialog.", window.ID);
    // The tree selects the deepest folder of the path that exists: only the whole path counts.
    MString const path = FromBytes(rule.target);
    dialog->Tree->SetSelectedPath(path, 1);
    MString const picked = dialog->Tree->GetPath(dialog->Tree->SelectedItem);
    if (!dialog->Tree->SelectedItem || Bytes(picked) != rule.target)
      MThrow(0, "Window script: the folder \"{0}\" cannot be picked.", path);
    WriteTranscript("picked " + Bytes(picked));
    return;
  }
  MControl& control = Need(window, rule.target);
  if (rule.action == "text") {
    WriteTranscript("text " + rule.target + " \"" + Escaped(ShownText(control)) + "\"");
  } else if (rule.action == "click") {
    Click(window, control);
  } else if (rule.action == "check") {
    auto* check = dynamic_cast<MCheckBox*>(&control);
    if (!check) MThrow(0, "Window script: \"{0}\" is no check box.", FromBytes(rule.target));
    char const wanted = static_cast<char>(std::atoi(rule.value.c_str()));
    for (int i = 0; i < 3 && check->GetCheck() != wanted; ++i) Click(window, control);
  } else if (rule.action == "clickcheck") {
    ClickRowCheck(window, control, rule.target, rule.value);
  } else if (rule.action == "type") {
    control.SetFocus();
    Type(window, FromBytes(rule.value));
  } else if (rule.action == "answer") {
    auto* box = dynamic_cast<MMessageDialogWindow*>(&window);
    if (box) {
      std::string buttons;
      for (MButton* button : box->Buttons) {
        if (!button) continue;
        if (!buttons.empty()) buttons += ",";
        MString const caption = ShownText(*button);
        buttons += caption.GetLength() > 0 ? Bytes(caption) : Bytes(button->ID);
      }
      WriteTranscript("box \"" + Escaped(window.Caption) + "\" \"" +
                      Escaped(box->InfoStatic ? ShownText(*box->InfoStatic) : MString()) + "\" buttons " + buttons +
                      " answer " + rule.target);
    }
    Click(window, control);
  }
}
