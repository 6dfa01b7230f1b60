#pragma once

#include <memory>
#include <vector>

#include "core/MControlEnumerations.h"
#include "core/MStdIcon.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MColor.h"
#include "draw/MFont.h"
#include "gui/MCursor.h"
#include "gui/MStyle.h"

class MResourceLibrary;

// The style built from a style file: a resource library whose header XML holds the settings,
// metrics, control sizes, fonts and colours, and whose resources are the icons (MASK), bitmaps
// (TGA or JPEG), cursors (TGA) and font files. Initialize turns the file into the tables the
// resource, colour, metric and sizing operations answer from; the painting operations and the
// caption and border sizes are left to a derived style.
//
// The style owns its library (SetResourceLibrary and Load take it over; a replaced one is
// deleted) and keeps the bytes of every font it made from a font resource for as long as that
// font. LoadConfiguration writes the user's settings into the library's header, so a saved style
// carries them. The objects handed out are members: they live as long as the style and
// Initialize reloads them. GUI thread; no lock of its own.
//
// Split by seam: resources and style files (MBaseStyle.cpp), colours, geometry and settings
// (MBaseStyleConfiguration.cpp), Initialize (MBaseStyleInitialize.cpp).
class MBaseStyle : public MStyle {
public:
  // Rendering parameters of one control kind.
  struct ContentRenderParams {
    // Sets textShadowAlpha from "textshadowalpha" (100 when absent; its low byte).
    void Load(MXmlItem& item);

    unsigned char textShadowAlpha = 100;
  };

  MBaseStyle();
  ~MBaseStyle() override;

  // ---- resources and style files ----
  void Load(MStream& stream) override;
  void SetResourceLibrary(MResourceLibrary& library) override;
  void Save(MStream& stream) override;
  // resourcePath when set; else the global "MTexturedStyles" folder, the user's one, or the
  // folder of the module's file, the first that exists.
  MString GetResourcePath() override;
  // Appends the names (no folder, no extension) of the style files directly in GetResourcePath(),
  // in ascending order of their paths.
  void GetResourceList(MStringList& list) override;
  // The library; throws "Style resources have not been loaded." without one.
  MResourceLibrary& GetResources();
  // The program's built-in style (the module's resource "mstyle"); when that cannot be loaded,
  // LoadConfiguration with an empty element, so that a derived style can find one of its own.
  void LoadDefaults();
  // The resource into the mask; a missing resource empties it, a bad one leaves it as far as it
  // got. `scale` is not used.
  void LoadStyleAlphaMask(MAlphaMask& mask, MString const& id, char scale);
  // The resource as TGA, else as JPEG; a missing one gives one transparent pixel (00000000).
  // With `scale`, resized to the style's scale unless both factors lie in [1.0, 1.5).
  void LoadStyleBitmap(MBitmap& bitmap, MString const& id, char scale);

  // ---- settings ("StyleSettings.cfg" keys) ----
  // With "SetDefaultColors" and "ColorScheme", the colours and inversion come from the colour
  // scheme (ColorSchemeLoader), not from the settings.
  void LoadConfiguration(MXmlItem& settings) override;
  void SaveConfiguration(MXmlItem& settings) override;
  void Initialize(MWindows& manager) override;
  // The configuration window (ConfigurationWindow); false while none is installed.
  bool ShowConfiguration(MControl* parent) override;

  // Colour schemes are presets and the configuration window is made of controls, both of higher
  // folders: RegisterPresets() installs these hooks. Null: no scheme, no window.
  // Merges colour scheme number `scheme` of the style named `styleName` into `root`; an
  // MException it throws is ignored.
  using ColorSchemeHook = void (*)(MBaseStyle& style, MString const& styleName, int scheme, MXmlItem& root);
  static ColorSchemeHook ColorSchemeLoader;
  // Runs the window modally over `parent` and answers whether the settings changed.
  using ConfigurationHook = bool (*)(MBaseStyle& style, MControl* parent);
  static ConfigurationHook ConfigurationWindow;

  // ---- resources, colours, metrics ----
  MAlphaMask* GetIcon(MStdIcon::Enum icon, MControl* control, MControlState::Set state) override;
  MBitmap* GetBitmap(MStdBitmap::Enum bitmap, MControl* control, MControlState::Set state) override;
  MFont* GetFont(MStdFont::Enum font, MControl* control, MControlState::Set state) override;
  MCursor* GetCursor(MStdCursor::Enum cursor, MControl* control, MControlState::Set state) override;
  // The control's override (alpha not 0), else the plain or inverted colour, with its alpha
  // scaled by the state's factors; without a control the plain colour.
  MColor GetColor(MStdColor::Enum color, MControl* control, MControlState::Set state) override;
  // The colour's alpha times the state's alpha factors (disabled, focused, highlighted,
  // clicked), kept within 0 to 255.
  MColor WithStateAlpha(MColor color, MControlState::Set state) const;
  // Scales red, green and blue so that the largest becomes the shape colour's largest (128 for an
  // inverted control); black becomes that grey.
  MColor AdjustColor(MColor color, MControl* control, MControlState::Set state) override;
  int GetMetrics(MStyleMetrics::Enum metric) override;
  int GetTextShadowAlpha(MControl& control) override;

  // ---- geometry ----
  void FinishClientRectangle(MControl& control, MRectT<int>& rect) override;
  int GetSizeFromClientSize(MControl& control, char vertical, int size) override;
  int GetClientSizeFromSize(MControl& control, char vertical, int size) override;
  void SetupControlClientArea(MControl& control, MRectT<int>& clientRect, MRectT<int>& frameRect) override;
  bool IsInsideControlCaption(MControl& control, MVector2DT<int> const& point) override;
  MVector2DT<int> GetMinimalClientSize(MControl& control) override;
  MVector2DT<int> GetDefaultSize(MControl& control) override;
  MVector2DT<int> GetDefaultLayoutBorder(MControl& control) override;
  MVector2DT<int> GetCollapsedControlSize(MControl& control) override;
  void SetMinimalSizeAfterCollapse(MControl& control) override;
  MControl* GetCaptionButtonControl(MControl& control, MCaptionButton& button) override;
  // value × the factor, truncated toward zero; unchanged when the factor is within 0.01 of 1.
  int ConvertStandardX(int value) override;
  int ConvertStandardY(int value) override;
  MVector2DT<int> ClientAreaSizeToSize(MControl& control, MVector2DT<int> size, int frame) override;

  // ---- per-control hooks: nothing to attach, nothing consumed ----
  void InitControl(MControl& control) override;
  int Event(MControl& control, MSystemEventParams const& params) override;
  void DestroyControl(MControl& control) override;
  void CreateWindowBorderAlphaMask(MControl& window, MAlphaMask& mask) override;

  // ---- appended operations ----
  // The control's inverted flag exclusive-or its invert toggle.
  virtual char IsInverted(MControl& control, MControlState::Set state);
  // Height of a caption bar of the kind and caption size, the top border included.
  virtual int GetCaptionHeight(MControlType::Enum type, MCaptionType::Enum caption, char gradient) = 0;
  // Border widths (x left and right, y top and bottom): frame 0 around the client area, 1 the
  // outer frame.
  virtual MVector2DT<int> GetBorderSize(MControlType::Enum type, char frame) = 0;

  static constexpr int KindCount = MControlType::MenuBar + 1;

private:
  // Bytes of the font resources the fonts were made from; declared before the fonts, so they go
  // after them.
  std::shared_ptr<std::vector<unsigned char>> fontData_[MStdFont::Large4 + 1];

public:
  MCursor cursors[MStdCursor::Hollow + 1];
  MFont fonts[MStdFont::Large4 + 1];
  MAlphaMask icons[MStdIcon::Book + 1];
  MBitmap bitmaps[MStdBitmap::Exclamation + 1];
  MColor colors[MStdColor::Blue + 1];
  MColor invertedColors[MStdColor::Blue + 1];
  // In pixels, indexed by MStyleMetrics.
  int metrics[MStyleMetrics::WindowBorderSizeY + 1] = {};
  // Alpha factors for disabled, focused, highlighted and clicked.
  float stateAlphaFactors[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  MResourceLibrary* library = nullptr;  // owned
  char inverted = 0;
  // The main colours in use (brightness-inverted when `inverted`) and as configured.
  MColor mainColors[4];
  MColor originalMainColors[4];
  double resizeX = 1.0;
  double resizeY = 1.0;
  int colorScheme = 0;
  // Per MControlType: default sizes in pixels, least sizes in design units, layout borders.
  MVector2DT<int> defaultSizes[KindCount];
  MVector2DT<int> minimalSizes[KindCount];
  MVector2DT<int> layoutBorders[KindCount];
  ContentRenderParams contentRender[KindCount];

private:
  // The client border of a control: the window-border metrics for a gradient caption.
  MVector2DT<int> GetControlBorder(MControl& control, char frame);
  // One standard font from its element (Initialize's font step).
  void LoadFont(int index, MXmlItem& fontsElement);
  void LoadCursors();
};
