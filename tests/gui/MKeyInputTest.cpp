// The records a key stroke becomes, whatever window system reported it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "GuiTestSupport.h"
#include "gui/MControl.h"
#include "gui/MKeyInput.h"
#include "gui/MSystemEventParams.h"

namespace {

using E = MSystemEventParams;

struct KeyRecord {
  std::uint32_t type;
  int key;
  int character;
  int buttons;
  bool operator==(KeyRecord const&) const = default;
};

std::ostream& operator<<(std::ostream& out, KeyRecord const& r) {
  return out << "{type " << r.type << ", key " << r.key << ", char " << r.character << ", buttons 0x" << std::hex
             << r.buttons << std::dec << "}";
}

// The window itself takes the keys (no control has the focus) and answers as told per type.
class KeyWindow : public MControl {
public:
  using MControl::MControl;
  int Event(MSystemEventParams const& e) override {
    if (e.type >= E::KeyDown && e.type <= E::Character) seen.push_back({e.type, e.key, e.character, e.buttons});
    return e.type == E::Character ? takeCharacters : 0;
  }
  std::vector<KeyRecord> seen;
  int takeCharacters = 0;
};

class KeyStrokeTest : public guitest::HeadlessFixture<> {};

TEST_F(KeyStrokeTest, AStrokeBecomesItsCharacterAndKeyRecords) {
  struct Case {
    char const* what;
    MKeyStroke stroke;
    std::vector<KeyRecord> records;
    int answer;
  };
  auto text = [](int c, std::uint8_t buttons = 0, bool press = true) { return MKeyStroke{press, 0, c, buttons, 3, 4}; };
  auto key = [](int code, std::uint8_t buttons = 0) { return MKeyStroke{true, code, 0, buttons, 3, 4}; };
  std::vector<Case> const cases = {
      {"a letter: its text, then its upper-case code", text('a'), {{15, 0, 'a', 0}, {13, 'A', 0, 0}}, 0},
      {"with Shift", text('A', 0x40), {{15, 0, 'A', 0x40}, {13, 'A', 0, 0x40}}, 0},
      {"Ctrl+A is a command, no text", text('a', 0x10), {{13, 'A', 0, 0x10}}, 0},
      {"Alt+A too", text('a', 0x20), {{13, 'A', 0, 0x20}}, 0},
      {"Space types a space", text(' '), {{15, 0, ' ', 0}, {13, 32, 0, 0}}, 0},
      {"Ctrl+Space does not", text(' ', 0x10), {{13, 32, 0, 0x10}}, 0},
      {"Tab is a key only", text(9), {{13, 9, 0, 0}}, 0},
      {"and so is Return", text(13), {{13, 13, 0, 0}}, 0},
      {"a named key", key(27), {{13, 27, 0, 0}}, 0},
      {"beyond Latin-1", text(0x444), {{15, 0, 0x444, 0}, {13, 0x444, 0, 0}}, 0},
      {"a release: the key alone", text('a', 0, false), {{14, 'A', 0, 0}}, 0},
      {"an unused digit counts as handled", text('7'), {{15, 0, '7', 0}, {13, '7', 0, 0}}, 1},
      {"its release too", text('7', 0, false), {{14, '7', 0, 0}}, 1},
      {"a key without code or text", key(0), {}, 0},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.what);
    KeyWindow window(nullptr, "w");
    EXPECT_EQ(MDispatchKeyStroke(window, c.stroke), c.answer);
    EXPECT_EQ(window.seen, c.records);
  }
}

TEST_F(KeyStrokeTest, ATakenCharacterEndsTheStrokeAndABlockedWindowGetsNothing) {
  KeyWindow window(nullptr, "w");
  window.takeCharacters = 1;
  EXPECT_EQ(MDispatchKeyStroke(window, MKeyStroke{true, 0, 'q', 0, 0, 0}), 1);
  EXPECT_EQ(window.seen, (std::vector<KeyRecord>{{15, 0, 'q', 0}}));
  // A character beyond U+FFFF goes as its two surrogates; no key record follows a taken one.
  window.seen.clear();
  EXPECT_EQ(MDispatchKeyStroke(window, MKeyStroke{true, 0, 0x1F3B9, 0, 0, 0}), 1);
  EXPECT_EQ(window.seen, (std::vector<KeyRecord>{{15, 0, 0xD83C, 0}, {15, 0, 0xDFB9, 0}}));

  MControl dialog(nullptr, "dialog");
  dialog.Size = MVector2DT<int>(10, 10);
  dialog.OwnerWindow = &window;
  window.DependentWindows.Add(&dialog);
  dialog.Flags.Modal = true;
  window.seen.clear();
  EXPECT_EQ(MDispatchKeyStroke(window, MKeyStroke{true, 0, '7', 0, 0, 0}), 0);
  EXPECT_TRUE(window.seen.empty());
  window.DependentWindows.Clear();
  dialog.OwnerWindow = nullptr;
}

}  // namespace
