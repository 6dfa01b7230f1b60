#pragma once

#include "core/MControlEnumerations.h"
#include "core/MDrawingEnumerations.h"
#include "core/MList.h"
#include "core/MString.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MColor.h"
#include "styles/MBaseStyle.h"

class MControl;
class MControlValue;
struct MOnNotifyParams;
class MDrawer;
class MScrollBar;
class MXmlItem;

// The sizes the configuration windows offer: a size divided by 100 is the resize factor.
struct MTexturedStyleSizes {
  static constexpr int Count = 9;
  static char const* const Names[Count];
  static int const Sizes[Count];
  // The index of the first size not below the factor in percent (halves rounded up); the index
  // of "100%" for a factor above the largest.
  static int IndexOf(double factor);
};

// The style that paints every control from images of its style definition. Each control kind is
// described by control painters; a control painter holds one painter per state plus the control's
// geometry; a painter holds its drawing settings and the images it owns. Every load replaces the
// images of the painters it touches, so nothing handed out survives the next load.
//
// Painting reads the loaded painters only: a painter chooses its image by a linear scan and hands
// each layer to the drawer in one call, without allocating. The controls' inverted mark is set
// before each paint of a control (PreparePainting) and by the item painters.
//
// Split by stage, not by control family (gui/README.md, "A style family"): the model and its
// construction (MTexturedStyle.cpp), the choice of the style file (MTexturedStyleConfiguration.cpp),
// the value syntax, the cascade and the painters (MTexturedStylePainters.cpp), the descriptors of
// the control families (MTexturedStyleControls.cpp) and their loading (MTexturedStyleInitialize.cpp),
// painting a painter and a control's background with the client-area answers
// (MTexturedStylePaint.cpp), the item parts (MTexturedStyleParts.cpp), the value controls and
// scroll bars (MTexturedStyleValues.cpp), the caption bars (MTexturedStyleCaptions.cpp). GUI thread;
// no lock of its own.
class MTexturedStyle : public MBaseStyle {
public:
  static constexpr char const* ID = "MTexturedStyle";

  struct ImageLoadingDefaults {
    int minW = 0;
    int minH = 0;
    int hCorner = 0;
    int vCorner = 0;
    MBitmapFill::Enum hFill = MBitmapFill::Stretch;
    MBitmapFill::Enum vFill = MBitmapFill::Stretch;
    MBitmapFill::Enum fill = MBitmapFill::Stretch;
    // Per main colour, how strongly the image (and the painter's colour) is coloured toward it.
    unsigned char changeColorToMain[4] = {};
    unsigned char changeRectColorToMain[4] = {};
    char colorizeWithSaturation = 1;
    char colorizeWithBrightness = 1;

    // Each attribute present (the fills also non-empty) replaces the field; absent ones inherit.
    void Read(MXmlItem& element);
  };

  struct PainterLoadingDefaults {
    int width = 0;
    int height = 0;
    char minimalSizeByCorners = 0;
    int cornerSize = 0;
    int lineWidth = 1;
    MColorOp::Enum op = MColorOp::AlphaBlend;
    unsigned char alpha = 255;
    MColor color = MColor(0, 0, 0, 0);
    MColor rectangleColor = MColor(0, 0, 0, 0);
    int rectangleBorderX = 0;
    int rectangleBorderY = 0;
    int rectangleOfsX = 0;
    int rectangleOfsY = 0;
    int gradient = 16;
    MGradientType::Enum gradientType = MGradientType::VerticalDouble;
    MCornerType::Enum cornerType = MCornerType::Round;
    MControlInversionAlgorithm::Enum inversion = MControlInversionAlgorithm::Automatic;

    // As ImageLoadingDefaults::Read; then, for an inverted style, both colours are brightness-
    // inverted whether read or inherited.
    void Read(MXmlItem& element, MTexturedStyle const& style);
  };

  // What travels by value down the element tree while loading.
  struct LoadingDefaults {
    ImageLoadingDefaults image;
    PainterLoadingDefaults painter;
  };

  struct Painter : PainterLoadingDefaults {
    struct Image : ImageLoadingDefaults {
      MBitmap bitmap;

      void Load(MXmlItem& element, MTexturedStyle& style, LoadingDefaults defaults);
    };

    // Loaded from an element; a painter not present is stood in for by another state.
    char present = 0;
    // Alternatives for different sizes, in element order.
    MList<Image, MItemType::OwnedPointer> images;
    // When set, the images are vertical strips of square frames selected by the value (0 to 1);
    // it points into the rotator descriptor that set it.
    double* frameValue = nullptr;

    void Load(MXmlItem& element, MTexturedStyle& style, LoadingDefaults defaults);
    // The first image whose minimal size fits (stretched as a nine-patch, else centred and shrunk
    // to fit), then the rectangle layer; `alpha` scales both layers.
    void Paint(MDrawer& drawer, MRectT<int> rect, unsigned char alpha, char stretch);
    // Sets the control's inverted mark by `inversion`; true only for "by the parent".
    bool SetupInversion(MControl& control) const;
    // The bitmap's size, a frame strip's height being its width; (0, 0) without images.
    MVector2DT<int> GetFrameSize() const;
  };

  enum State { Normal, Focused, HL, FocusedHL, Clicked, ClickedHL, Disabled, StateCount };

  struct ControlPainter {
    // Copies everything; the images deeply, the frame-value pointers as they are.
    ControlPainter& operator=(ControlPainter const& other) = default;

    Painter states[StateCount];
    unsigned char stateAlpha[StateCount] = {255, 255, 255, 255, 255, 255, 255};
    int borderX = 0;
    int borderY = 0;
    int contentOffsetX = 0;
    int contentOffsetY = 0;
    int defLayoutBorderX = 0;
    int defLayoutBorderY = 0;
    char invertClicked = 0;

    void Load(MXmlItem& element, MTexturedStyle& style);
    // The normal painter's size: (width, width) for a frame strip.
    MVector2DT<int> GetSize() const;
    // The normal painter's frame size (Painter::GetFrameSize).
    MVector2DT<int> GetFrameSize() const { return states[Normal].GetFrameSize(); }
    // The state painter for the state, falling back to the normal painter.
    Painter& GetPainter(MControlState::Set state);
    // The alpha of the state, whichever painter stands in for it.
    unsigned char GetAlpha(MControlState::Set state) const;
    void Paint(MDrawer& drawer, MRectT<int> rect, MControlState::Set state, char stretch);
  };

  struct CaptionDescriptor {
    ControlPainter painter;
    char captionTextColorBW = 0;
    MStdFont::Enum captionFont = MStdFont::Normal;
    int captionHeight = 0;  // screen pixels
    int topBorder = 0;
    int captionImageHeight = 0;  // screen pixels
    int contentTopBorder = 0;
    int contentBottomBorder = 0;
    int contentLeftBorder = 0;
    int contentRightBorder = 0;
    int captionTextOffset = 0;
    char backgroundUnderCaption = 0;
    char paintHighCaption = 0;
    char centerText = 0;

    void Load(MXmlItem& element, MTexturedStyle& style);
  };

  struct ControlWithCaptionPainter {
    ControlPainter painter;
    CaptionDescriptor smallCaption;
    CaptionDescriptor normalCaption;
    CaptionDescriptor largeCaption;

    void Load(MXmlItem& element, MTexturedStyle& style);
    // The control painter over `rect` and the caption strip of the control's caption size.
    void Paint(MControl& control, MDrawer& drawer, MTexturedStyle& style, MRectT<int> rect, MControlState::Set state);
  };

  struct ButtonDescriptor {
    ControlPainter painter;
    int contentMoveX = 0;
    int contentMoveY = 0;

    void Load(MXmlItem& element, MTexturedStyle& style);
  };

  struct CheckBoxDescriptor {
    ControlPainter image;
    ControlPainter on;
    ControlPainter off;
    ControlPainter grayed;
    int contentSpace = 0;

    // Raises the size tables of `type` with the sizes of `image` and `on`.
    void Load(MXmlItem& element, MTexturedStyle& style, MControlType::Enum type);
  };

  struct TrackerDescriptor {
    ControlPainter image;
    ControlPainter selector;
    ControlPainter valueButton;
    ControlPainter pointer;
    int selectorOverlay = 0;
    int borderSize = 0;
    int valueBorderSize = 0;
    int resizePointerX = 0;
    int resizePointerY = 0;
    char enableValueButton = 0;
    char enablePointer = 0;

    void Load(MXmlItem& element, MTexturedStyle& style);
    void UpdateSizes(MTexturedStyle& style, MControlType::Enum type);

    // Narrows `rect` (the control's rectangle) to the span values map onto: start and end are the
    // pixels of ratio 0 and 1. The value button is only taken with `valueButton` (the control's
    // own flag) and enough width; valueButtonRect is empty otherwise.
    void GetValuePositionRange(MControl& control, char valueButton, MRectT<int>& rect, MVector2DT<int>& pointerSize,
                               MRectT<int>& valueButtonRect, int& start, int& end);
    // The ratio of a pixel position on the control; 0 when the span is empty. Not clamped.
    double GetRatio(MControl& control, char valueButton, int position);
    // The value button's rectangle in the control, empty when it does not show.
    MRectT<int> ButtonArea(MControl& control);
    // The least client width at which a value text, measured with `drawer` and shown with the
    // value at `ratio`, stands whole beside the pointer (at the control's own height).
    int ClientWidthForText(MTexturedStyle& style, MControl& control, MDrawer& drawer, MContent const& text,
                           double ratio);
    // The value span over the whole control; returns the value button's rectangle.
    MRectT<int> SpanOf(MControl& control, char withValueButton, int& start, int& end);
    // Track, selected span from `first` to `second` (NoPosition: the span's end), value button and,
    // with `pointers`, a pointer at each given ratio. With pointers enabled the control's own
    // Paint runs before them and the answer is false (the control must not paint again).
    bool Paint(MDrawer& drawer, MControl& control, double first, double second, MRectT<int> rect,
               MControlState::Set state, char valueButton, char pointers);
  };

  struct RotatorDescriptor {
    RotatorDescriptor() = default;
    // The frame-value pointers of a copy would point into the source.
    RotatorDescriptor(RotatorDescriptor const&) = delete;
    RotatorDescriptor& operator=(RotatorDescriptor const&) = delete;

    ControlPainter image;
    ControlPainter selector;
    ControlPainter valueButton;
    double baseAngle = 0;  // radians
    double selectorRatio = 0;
    int valueButtonOffsetX = 0;
    int valueButtonOffsetY = 0;
    char enableValueButton = 0;
    char enablePointer = 0;
    char enableMultiImage = 0;
    // What the painters of `image` point at when enableMultiImage is set.
    double frameValue = 0;

    // Starts from empty painters and no frame strips, so a definition without "image",
    // "selector" or "enablemultiimage" shows nothing of an earlier style.
    void Load(MXmlItem& element, MTexturedStyle& style);
    void UpdateSizes(MTexturedStyle& style, MControlType::Enum type);

    // The knob band with the control's border taken off, and the outer size for a client size.
    MRectT<int> GetClientRect(MTexturedStyle& style, MControl& control);
    MVector2DT<int> ClientAreaSizeToSize(MTexturedStyle& style, MControl& control, MVector2DT<int> size);
    // The knob image turned to `ratio` (0 to 1), its pointer and value button.
    void Paint(MTexturedStyle& style, MDrawer& drawer, MControl& control, double ratio, MControlState::Set state);
    // The same at the ratio of the control's value (0 without one); the char is not used.
    void Paint(MTexturedStyle& style, MDrawer& drawer, MControlValue& control, char, MControlState::Set state);
  };

  struct ScrollBarDescriptor {
    ControlPainter image;
    ControlPainter locator;
    ControlPainter imageDark;
    ControlPainter locatorDark;
    int arrowSize = 0;
    int locatorSize = 0;

    void Load(MXmlItem& element, MTexturedStyle& style);
  };

  struct TabSetDescriptor {
    ControlPainter image;
    ControlPainter item;
    ControlPainter selectedItem;

    void Load(MXmlItem& element, MTexturedStyle& style);
  };

  struct ControlCheckBoxDescriptor {
    MAlphaMask iconOn;
    MAlphaMask iconOff;
    MAlphaMask iconGrayed;
    unsigned char alpha = 255;
  };

  struct ControlTypeEntry {
    int borderX = 0;
    int borderY = 0;
    int contentOffsetX = 0;
    int contentOffsetY = 0;
    char invertClicked = 0;
    ControlPainter* painter = nullptr;  // not owned; null: no background
  };

  // A value ratio that is not given.
  static constexpr double NoPosition = 1.7e308;

  MTexturedStyle();
  ~MTexturedStyle() override;

  Info GetInfo() const override;
  // Chooses the style file: the one named by "Style" (default "Minimalistic"), else the entries of
  // the folder's "settings.xml" that suit the screen (each loaded in turn, the last one wins),
  // else the first style file of the folder; then reads the base keys. A name that is not a plain
  // file name counts as missing. Throws "No styles are available. Please reinstall the software."
  // when the folder holds no style file.
  void LoadConfiguration(MXmlItem& settings) override;
  // The base keys, then "Style".
  void SaveConfiguration(MXmlItem& settings) override;
  // The textured configuration window (TexturedConfigurationWindow); false while none is
  // installed.
  bool ShowConfiguration(MControl* parent) override;
  // Installed by RegisterEditors(), which builds the window's colour buttons.
  using TexturedConfigurationHook = bool (*)(MTexturedStyle& style, MControl* parent);
  static TexturedConfigurationHook TexturedConfigurationWindow;
  // The base style's tables, then every painter and descriptor from the current definition (the
  // elements created when missing); rebuilds `controlTypes`. A loader's MException passes on,
  // leaving the painters loaded before it with their new contents.
  void Initialize(MWindows& windows) override;

  // The minimal and default sizes of `type` each become at least `size`.
  void RaiseSizes(MControlType::Enum type, MVector2DT<int> size);

  // ---- painting and the client area ----
  char IsInverted(MControl& control, MControlState::Set state) override;
  // captionHeight of the caption descriptor, plus its topBorder unless `systemBorder`; 0 without.
  int GetCaptionHeight(MControlType::Enum type, MCaptionType::Enum caption, char systemBorder) override;
  MVector2DT<int> GetBorderSize(MControlType::Enum type, char frame) override;
  void SetupControlClientArea(MControl& control, MRectT<int>& clientRect, MRectT<int>& frameRect) override;
  MVector2DT<int> GetCollapsedControlSize(MControl& control) override;
  MVector2DT<int> ClientAreaSizeToSize(MControl& control, MVector2DT<int> size, int frame) override;
  int Event(MControl& control, MSystemEventParams const& params) override;
  void PreparePainting(MControl& control) override;
  bool PaintBackground(MControl& control, MDrawer& drawer) override;
  void ModifyClientPaintRect(MControl& control, MRectT<int>& rect) override;
  double GetTrackerRatio(MTracker& tracker, int position) override;
  MRectT<int> GetTrackerButtonArea(MTracker& tracker) override;
  int GetTrackerClientWidthForText(MTracker& tracker, MDrawer& drawer, MContent const& text, double ratio) override;
  // Whether a tracker asks for its value button; other controls never do.
  static char ValueButtonShown(MControl& control);
  int ProcessScrollBarMouseEvent(MScrollBar& bar, MSystemEventParams const& params) override;
  void GetScrollBarCursor(MScrollBar& bar, MVector2DT<int> const& point, MCursor** cursor) override;
  void PaintControlCheck(MControl& control, MDrawer& drawer, MListItemState::Set state,
                         MRectT<int> const& rect) override;
  void PaintControlItem(MControl& control, MDrawer& drawer, MRectT<int> const& rect, MListItemState::Set state,
                        char current) override;
  void PaintTreeControlParentCross(MControl& control, MDrawer& drawer, MRectT<int> const& rect, int x, int y,
                                   char open) override;
  void PaintTreeControlLine(MControl& control, MDrawer& drawer, int x1, int y1, int x2, int y2) override;
  void PaintTabSetButton(MControl& control, MDrawer& drawer, MRectT<int> rect, char selected) override;
  void PaintMenuBarItem(MControl& control, MDrawer& drawer, MRectT<int> rect, char selected, char enabled) override;
  void PaintSplitter(MControl& control, MDrawer& drawer, MRectT<int> rect, MOrientation::Enum orientation,
                     char active) override;
  // ---- captions (MTexturedStyleCaptions.cpp) ----
  // A captioned control's caption panel and its buttons, kept in the control's SystemData.
  class ControlCaptionInstance;
  static constexpr int CaptionInstanceKey = 0x45444343;  // "CCDE"
  static constexpr int CaptionButtonTagKey = 0x43425343;  // "CSBC", on a user caption button
  // Creates or updates the caption instance of a control whose type has a caption bar.
  void InitControl(MControl& control) override;
  // Takes the caption instance down: the user buttons' controls, the panel, the instance.
  void DestroyControl(MControl& control) override;
  MControl* GetCaptionButtonControl(MControl& control, MCaptionButton& button) override;
  // A double click on a caption panel: collapses or expands a collapsable control, else toggles
  // a maximizable window.
  void OnCaptionClick(MOnNotifyParams& params);
  // The caption text or content in the free part of the caption panel; nothing without a caption
  // instance.
  void PaintCaptionContent(MControl& control, MDrawer& drawer);
  // The caption colour: with `blackOrWhite`, white when the luminance is 128 or more, else black.
  static MColor CaptionTextColor(MColor color, char blackOrWhite);

  // The inverted mark for the control's state; a system child keeps its own.
  void SetupControlInversion(MControl& control);
  // The caption bar's descriptor of a control type and caption size; null for none. The switcher
  // shares the edit's caption bar, except for the caption height.
  CaptionDescriptor* GetCaptionDescriptor(MControlType::Enum type, MCaptionType::Enum caption, char withSwitcher = 1);

  ControlTypeEntry controlTypes[KindCount];
  ControlWithCaptionPainter windowPainter;
  ControlWithCaptionPainter panelPainter;
  ControlWithCaptionPainter controlPainter;
  ControlWithCaptionPainter menuPainter;
  ControlWithCaptionPainter editPainter;
  ButtonDescriptor button;
  ButtonDescriptor captionButton;
  CheckBoxDescriptor checkBox;
  CheckBoxDescriptor radioButton;
  TrackerDescriptor tracker;
  TrackerDescriptor progressBar;
  RotatorDescriptor rotator;
  RotatorDescriptor knob;
  ScrollBarDescriptor hScrollBar;
  ScrollBarDescriptor vScrollBar;
  TabSetDescriptor tabSet;
  TabSetDescriptor menuBar;
  ControlCheckBoxDescriptor controlCheckBox;
  ControlPainter listSelector;
  ControlPainter listSelectedItem;
  ControlPainter menuSelector;
  ControlPainter menuSelectedItem;
  int treeParentCrossOffset = 0;
  char treeInvertLineColor = 0;
  ControlPainter splitterV;
  ControlPainter splitterH;
  MString styleName;
  MString defaultStyleName;

private:
  void PaintCheckBox(MControl& control, MDrawer& drawer, MRectT<int> rect, MControlState::Set state);
  void PaintResizeMark(MControl& window, MDrawer& drawer, MVector2DT<int> size);
  void PaintScrollBar(MScrollBar& bar, MDrawer& drawer, MControlState::Set state);
  ScrollBarDescriptor& ScrollBarOf(MControl const& bar);
  // A tab or menu-bar item painted like a control, its state painter then setting the inversion.
  void PaintItemButton(TabSetDescriptor& descriptor, MControl& control, MDrawer& drawer, MRectT<int> rect,
                       char selected, MControlState::Set state);
  void LoadStyleFile(MString const& path);
  void BuildControlTypes();
};
