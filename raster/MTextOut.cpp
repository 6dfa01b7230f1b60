// The text templates once per colour operator, in the order of MColorOp::Names.

#include "raster/MTextOut.h"

// An explicit instantiation makes the compiler emit the function in this translation unit, so
// callers that see only the class declaration can link to it. Each operator makes MColorOpT a
// distinct type and so needs a line of its own; without one, such a caller compiles but fails to
// link. The parameter list must match the definition in raster/MTextOut.h, so a changed signature
// there has to be repeated in every line of this group.
template void MBitmap::AlignedTextOut<MColorOp::AlphaBlend>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                            MColorOpT<MColorOp::AlphaBlend> const&);
// AlignedTextOut only prepares the work: it wraps the string and font in a StringSource, builds a
// Drawer from that, the rectangle and the flags, and hands the drawer to TextOut. Each line of
// this group therefore also instantiates TextOut for the same operator and drawer type.
template void MBitmap::AlignedTextOut<MColorOp::Modulate>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                          MColorOpT<MColorOp::Modulate> const&);
template void MBitmap::AlignedTextOut<MColorOp::Copy>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                      MColorOpT<MColorOp::Copy> const&);
template void MBitmap::AlignedTextOut<MColorOp::Overlay>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                         MColorOpT<MColorOp::Overlay> const&);
template void MBitmap::AlignedTextOut<MColorOp::Color>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                       MColorOpT<MColorOp::Color> const&);
template void MBitmap::AlignedTextOut<MColorOp::Invert>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                        MColorOpT<MColorOp::Invert> const&);
template void MBitmap::AlignedTextOut<MColorOp::Add>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                     MColorOpT<MColorOp::Add> const&);
template void MBitmap::AlignedTextOut<MColorOp::Subtract>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                          MColorOpT<MColorOp::Subtract> const&);
template void MBitmap::AlignedTextOut<MColorOp::Lighten>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                         MColorOpT<MColorOp::Lighten> const&);
template void MBitmap::AlignedTextOut<MColorOp::Darken>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                        MColorOpT<MColorOp::Darken> const&);
template void MBitmap::AlignedTextOut<MColorOp::Difference>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                            MColorOpT<MColorOp::Difference> const&);
template void MBitmap::AlignedTextOut<MColorOp::IncContrast>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                             MColorOpT<MColorOp::IncContrast> const&);
template void MBitmap::AlignedTextOut<MColorOp::DecContrast>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                             MColorOpT<MColorOp::DecContrast> const&);
template void MBitmap::AlignedTextOut<MColorOp::LightenByContrast>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                                   MColorOpT<MColorOp::LightenByContrast> const&);
template void MBitmap::AlignedTextOut<MColorOp::DarkenByContrast>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                                  MColorOpT<MColorOp::DarkenByContrast> const&);
// A new operator needs a line at the end of this group and another in the TextOut group below.
// Both groups keep the same order, so a missing entry shows when they are compared.
template void MBitmap::AlignedTextOut<MColorOp::AddAndOverflow>(MRectT<int>, MString const&, MFont&, MSet<char>,
                                                                MColorOpT<MColorOp::AddAndOverflow> const&);
// TextOut takes the drawer type as a second template argument, and this group covers the
// StringSource drawer alone; a drawer over another source must be instantiated where
// raster/MTextOut.h is included. The drawer is passed by value, so linesStarted is counted up in
// TextOut's own copy. AlphaBlend has its own glyph loop: a clipped row of 7 pixels is blended as
// one group of four and then three single pixels.
template void MBitmap::TextOut<MColorOp::AlphaBlend, MFont::Drawer<MFont::StringSource>>(
    MFont::Drawer<MFont::StringSource>, MColorOpT<MColorOp::AlphaBlend> const&);
// For this and the operators that follow, the if constexpr in TextOut selects AlphaMask instead of
// the AlphaBlend row loop. Glyph rectangles have inclusive edges: a mask 7 wide at maskX 10 covers
// columns 10 to 16.
template void MBitmap::TextOut<MColorOp::Modulate, MFont::Drawer<MFont::StringSource>>(
    MFont::Drawer<MFont::StringSource>, MColorOpT<MColorOp::Modulate> const&);
// The AlignedTextOut lines already use these specialisations implicitly, but the compiler may
// inline such a use and leave no symbol behind. The explicit line guarantees one for callers that
// build a Drawer themselves and call TextOut directly.
template void MBitmap::TextOut<MColorOp::Copy, MFont::Drawer<MFont::StringSource>>(MFont::Drawer<MFont::StringSource>,
                                                                                   MColorOpT<MColorOp::Copy> const&);
template void MBitmap::TextOut<MColorOp::Overlay, MFont::Drawer<MFont::StringSource>>(
    MFont::Drawer<MFont::StringSource>, MColorOpT<MColorOp::Overlay> const&);
template void MBitmap::TextOut<MColorOp::Color, MFont::Drawer<MFont::StringSource>>(MFont::Drawer<MFont::StringSource>,
                                                                                    MColorOpT<MColorOp::Color> const&);
template void MBitmap::TextOut<MColorOp::Invert, MFont::Drawer<MFont::StringSource>>(
    MFont::Drawer<MFont::StringSource>, MColorOpT<MColorOp::Invert> const&);
template void MBitmap::TextOut<MColorOp::Add, MFont::Drawer<MFont::StringSource>>(MFont::Drawer<MFont::StringSource>,
                                                                                  MColorOpT<MColorOp::Add> const&);
template void MBitmap::TextOut<MColorOp::Subtract, MFont::Drawer<MFont::StringSource>>(
    MFont::Drawer<MFont::StringSource>, MColorOpT<MColorOp::Subtract> const&);
// The exits do not depend on the operator: a palettised bitmap is left untouched, and drawing
// stops when the next line would start below the rectangle or the last line is done.
template void MBitmap::TextOut<MColorOp::Lighten, MFont::Drawer<MFont::StringSource>>(
    MFont::Drawer<MFont::StringSource>, MColorOpT<MColorOp::Lighten> const&);
template void MBitmap::TextOut<MColorOp::Darken, MFont::Drawer<MFont::StringSource>>(
    MFont::Drawer<MFont::StringSource>, MColorOpT<MColorOp::Darken> const&);
template void MBitmap::TextOut<MColorOp::Difference, MFont::Drawer<MFont::StringSource>>(
    MFont::Drawer<MFont::StringSource>, MColorOpT<MColorOp::Difference> const&);
template void MBitmap::TextOut<MColorOp::IncContrast, MFont::Drawer<MFont::StringSource>>(
    MFont::Drawer<MFont::StringSource>, MColorOpT<MColorOp::IncContrast> const&);
template void MBitmap::TextOut<MColorOp::DecContrast, MFont::Drawer<MFont::StringSource>>(
    MFont::Drawer<MFont::StringSource>, MColorOpT<MColorOp::DecContrast> const&);
template void MBitmap::TextOut<MColorOp::LightenByContrast, MFont::Drawer<MFont::StringSource>>(
    MFont::Drawer<MFont::StringSource>, MColorOpT<MColorOp::LightenByContrast> const&);
template void MBitmap::TextOut<MColorOp::DarkenByContrast, MFont::Drawer<MFont::StringSource>>(
    MFont::Drawer<MFont::StringSource>, MColorOpT<MColorOp::DarkenByContrast> const&);
template void MBitmap::TextOut<MColorOp::AddAndOverflow, MFont::Drawer<MFont::StringSource>>(
    MFont::Drawer<MFont::StringSource>, MColorOpT<MColorOp::AddAndOverflow> const&);
