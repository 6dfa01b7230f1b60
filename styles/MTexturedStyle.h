#pragma once

#include "core/MControlEnumerations.h"
#include "core/MDrawingEnumerations.h"
#include "core/MList.h"
#include "core/MString.h"
#include "draw/MAlphaMask.h"
#include "draw/MBitmap.h"
#include "draw/MColor.h"
#include "styles/MBaseStyle.h"

class MXmlItem;

// The sizes the configuration windows offer: a size divided by 100 is the resize factor.
struct MTexturedStyleSizes {
  static constexpr int Count = 9;
  static char const* const Names[Count];
  static int const Sizes[Count];
};

// The style that paints every control from images of its style definition. Each control kind is
// described by control painters; a control painter holds one painter per state plus the control's
// geometry; a painter holds its drawing settings and the images it owns. Every load replaces the
// images of the painters it touches, so nothing handed out survives the next load.
//
// Split by seam: the model and its construction (MTexturedStyle.cpp), the value syntax, the
// cascade and the painters (MTexturedStylePainters.cpp), the descriptors of the control families
// (MTexturedStyleControls.cpp). GUI thread; no lock of its own.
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
  // The base style's tables, then every painter and descriptor from the current definition (the
  // elements created when missing); rebuilds `controlTypes`. A loader's MException passes on,
  // leaving the painters loaded before it with their new contents.
  void Initialize(MWindows& windows) override;

  // The minimal and default sizes of `type` each become at least `size`.
  void RaiseSizes(MControlType::Enum type, MVector2DT<int> size);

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
  void LoadStyleFile(MString const& path);
  void BuildControlTypes();
};
