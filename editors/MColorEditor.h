#pragma once

#include "core/MList.h"
#include "draw/MBitmap.h"
#include "draw/MColor.h"
#include "gui/MTypeStorage.h"
#include "presets/MPresetManagerT.h"
#include "widgets/MButton.h"
#include "widgets/MCheckBox.h"
#include "widgets/MPanel.h"
#include "widgets/MValueNumber.h"

class MContent;
class MEdit;
class MTracker;

// A colour held by a control: a caller's variable or the control's own.
using MColorStorage = MTypeStorage<MColor, MColor const&>;

// The hue/saturation/value field of the colour editor: a 256 x 256 field spanning two of the
// three byte HSV components and, 16 pixels to its right, a 24-pixel strip for the third (Fixed:
// 0 hue, 1 saturation, 2 value). A press or a drag with the left button sets the components under
// the pointer and fires the change event. Black keeps the last hue and saturation, a grey the
// last hue, so dragging through them loses nothing.
class MColorEditorField : public MControl {
public:
  static constexpr int FieldSize = 256;
  static constexpr int StripWidth = 24;
  static constexpr int StripLeft = FieldSize + 16;

  MColorEditorField(MControl* parent, MString const& id);
  ~MColorEditorField() override;

  void GetMinimalClientAreaSize(int& width, int& height) override;
  void Paint(MDrawer& drawer) override;
  int Event(MSystemEventParams const& event) override;

  void FillSelectorBitmap();
  void FillFieldBitmap();
  // The opaque colour of the three components.
  MColor GetColor();
  void SetColor(MColor color);
  void SetFixed(int fixed);

  // The components along the field's x and y and on the strip, by Fixed.
  unsigned char& FieldX();
  unsigned char& FieldY();
  unsigned char& StripComponent();

  unsigned char Hue = 0;
  unsigned char Saturation = 128;
  unsigned char Value = 128;
  int Fixed = 2;
  MBitmap FieldBitmap;
  MBitmap SelectorBitmap;
};

// A button showing one colour as a swatch inside a frame of the style's shape colour. The colour
// is the caller's variable or the button's own (opaque white unless given). Definition and state:
// "color" as eight hexadecimal digits.
class MColorButton : public MButton {
public:
  MColorButton(MControl* parent, MString const& id, MColorStorage color = MColorStorage(MColor(255, 255, 255, 255)));
  ~MColorButton() override;

  void LoadDefinition(MXmlItem& item) override;
  void GetMinimalClientAreaSize(int& width, int& height) override;
  void Paint(MDrawer& drawer) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;

  // Rebinds, writes or returns to the own colour (see MApplyStorage); repaints on a change.
  void SetColor(MColorStorage const& color);
  MColor GetColor() const;
  using MControl::GetColor;

  MColorStorage Color;
};

// The colour editor: the HSV field and strip, a row of nine greys, a palette of hues at four
// values and two saturations, one tracker per red, green, blue, alpha, hue, saturation and value,
// three check boxes choosing the strip's component and a hexadecimal edit that always shows eight
// digits. Its "copy" and "paste" caption buttons carry the colour on the clipboard under the
// private flavour ColorFlavor, as an element "MColor" holding the hexadecimal text. The panel's
// background shows the current colour. Every user action fires the change event once; setters
// fire nothing.
//
// Presets are colours: SavePreset, LoadPreset and GetPresetContent read and write "value". The
// editor's manager Presets ("mcolor") puts its random, presets and preset copy/paste buttons in the
// caption, lists presets as swatches, and its change event is the editor's change event.
//
// State: "color" (always written; read only when SaveSubControlState is on, which the
// constructor turns off and a definition may turn on).
// Threads: GUI thread; the members take the window lock (readers for GetColor, writers else).
class MColorEditor : public MPanel {
public:
  static constexpr char const* ColorFlavor = "QuorvantColor";
  // What the preset manager reads: presets are pictures, and the manager has a randomizer and
  // its whole group of caption buttons.
  static constexpr bool PresetPictures = true;
  static constexpr bool PresetRandomizer = true;
  static constexpr bool PresetButtonGroup = true;

  MColorEditor(MControl* parent, MString const& id,
               MColorStorage const& color = MColorStorage(MColor(255, 255, 255, 255)));
  ~MColorEditor() override;

  void LoadDefinition(MXmlItem& item) override;
  void GetMinimalClientAreaSize(int& width, int& height) override;
  void Paint(MDrawer& drawer) override;
  bool SaveState(MXmlItem& item) override;
  void LoadState(MXmlItem& item) override;

  // The colour of the four channel values.
  MColor GetColor();
  using MControl::GetColor;
  // Takes the colour (rebinding as MColorButton::SetColor), shows it in the values, trackers and
  // hexadecimal edit and, with updateField, in the field. Fires nothing.
  void SetColor(MColorStorage const& color, char updateField);

  bool SavePreset(MXmlItem& preset, int index, MControl* parent, char silent);
  bool LoadPreset(MXmlItem& preset, MControl* parent);
  bool GetPresetContent(MXmlItem& preset, MContent& content, MControl* parent);

  void OnColorButton(MOnNotifyParams& params);
  void OnEditorChange(MOnNotifyParams& params);
  void OnTrackerChange(MOnNotifyParams& params);
  void OnHSVTrackerChange(MOnNotifyParams& params);
  void OnFixedChange(MOnNotifyParams& params);
  void OnHexChange(MOnNotifyParams& params);
  // The hex edit reports every keystroke, and re-formatting a half-typed text would scramble
  // what follows. So typing applies a text only once it holds a whole colour (eight hexadecimal
  // digits); Enter and leaving the edit apply any other text through OnHexChange.
  void OnHexTyped(MOnNotifyParams& params);
  void OnHexConfirm(MOnNotifyParams& params);
  void OnCopy(MOnNotifyParams& params);
  void OnPaste(MOnNotifyParams& params);

  MValueInt ChannelValues[4];
  MValueInt HsvValues[3];
  MColorStorage Storage;
  MColorEditorField* Field = nullptr;
  MCheckBoxGroup FixedGroup;
  MList<MTracker, MItemType::BorrowedPointer> Trackers;
  MEdit* HexEdit = nullptr;
  // Last, so that it is the first member to go.
  MPresetManagerT<MColorEditor> Presets;

private:
  // The constructor's sections, in the order they make the controls: the caption's clipboard and
  // preset buttons; the grey row and the palette of swatches; the colour field; the channel and
  // HSV trackers with the hexadecimal edit.
  void BuildCaption();
  void BuildSwatches();
  void BuildField();
  void BuildTrackers();
  MColorButton* AddSwatch(MColor color);
  void ApplyFixedFromGroup();
};

extern template class MPresetManagerT<MColorEditor>;
