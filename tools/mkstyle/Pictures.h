#pragma once

#include <map>
#include <string>

// Pictures drawn from a small vector description (pictures.txt, icons.txt, painters.txt). Each of
// these lines starts one:
//   picture ID W H [hot X Y] [minalpha N]   a 32-bit TGA image (hot spot and threshold: cursors)
//   mask ID W H                             an alpha mask: only the coverage is kept
//   icon NAME                               masks icon10_NAME ... icon21_NAME, drawn on a 16-unit
//                                           square scaled to the sizes 10, 13, 17 and 21
//   strip ID SIZE N                         an image of N square frames stacked top to bottom
// The lines below paint layers in order, each layer a shape whose coverage is found on a 4 x 4
// grid per pixel and laid over what is there in the current colour:
//   color RRGGBBAA
//   erase / paint               later shapes take coverage away / lay colour again
//   poly X Y X Y ...            filled outline (nonzero winding)
//   line W X1 Y1 X2 Y2 ...      open chain of strokes W wide, round ends
//   stroke W X Y X Y ...        closed chain of strokes W wide
//   disc X Y R                  filled circle
//   ring X Y R W                circle outline W wide
//   arc W X Y R FROM TO         circular stroke W wide, angles in degrees clockwise from the top
//   valuearc W X Y R FROM TO    in frame k of N of a strip: the arc from FROM to
//                               FROM + (TO - FROM) * k / (N - 1); nothing outside strips
//   rrect X1 Y1 X2 Y2 R [RB]    filled rectangle with round corners (radius RB at the bottom)
//   rframe W X1 Y1 X2 Y2 R [RB] the outline of that rectangle, W wide, centred on its edge
// Coordinates are pixels with (0, 0) at the top-left corner of the picture (of each frame of a
// strip). "#" starts a comment.
struct Picture {
  int width = 0;
  int height = 0;
  std::string rgba;                               // width * height pixels, top row first, R G B A
  std::map<std::string, std::string> attributes;  // hotx, hoty, minalpha
  bool mask = false;                              // stored as an alpha mask
};

// The pictures of the description in id order. Malformed lines throw std::runtime_error naming
// the line.
std::map<std::string, Picture> DrawPictures(std::string const& description);

// A "MASK" stream of the picture's alpha.
std::string WriteMask(Picture const& picture);

// An uncompressed 32-bit TGA of the picture, top row first.
std::string WriteTga(Picture const& picture);
