/*
 * Turns a line-based text description into RGBA pictures and serialises them as masks or TGA
 * images. Parsing first collects each drawing with its layers; rendering then replays the layers
 * in order, each on a fresh sample canvas whose coverage is blended into the picture or taken from
 * its alpha. Shapes are all reduced to closed outlines, so one scanline filler serves every
 * command. Icons are replayed once per icon size and strips once per frame, which is why layers
 * keep their unscaled numbers. Errors from either phase carry the line number of the description.
 */
#include "tools/mkstyle/Pictures.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "core/MVector2DT.h"

namespace {

constexpr int Grid = 4;  // samples per pixel along each axis
constexpr double Pi = 3.14159265358979323846;
// One step is 7.5 degrees.
constexpr int CircleSteps = 48;
// Icons are described on a 16-unit square and drawn at each of the style's icon sizes.
constexpr int IconGrid = 16;
constexpr int IconSizes[] = {10, 13, 17, 21};

using Point = MVector2DT<double>;
using Outline = std::vector<Point>;

// Sample coverage of one picture: Grid x Grid samples per pixel, each set when its centre lies
// inside a filled outline (nonzero winding), so an edge on a pixel border covers exactly the
// pixels on its side.
class Canvas {
public:
  // A 16 x 16 picture gets 64 x 64 samples, all clear at first.
  Canvas(int width, int height)
      : width_(width), height_(height), samples_(static_cast<std::size_t>(width * Grid * height * Grid), 0) {}

  // Scanline fill: each sample row collects its crossings with the outline, sorts them by x and
  // sets the samples between neighbours where the winding is not 0. The last point joins the first
  // by itself. Samples are only ever set, so several fills on one canvas form a union and overlaps
  // do not count twice.
  void Fill(Outline const& outline) {
    int const columns = width_ * Grid;
    struct Crossing {
      double x;
      int direction;
    };
    std::vector<Crossing> crossings;
    for (int row = 0; row < height_ * Grid; ++row) {
      // Rows are tested at their sample centres: row 0 at y = 0.125, row 1 at 0.375.
      double const y = (row + 0.5) / Grid;
      crossings.clear();
      for (std::size_t i = 0; i < outline.size(); ++i) {
        Point const a = outline[i], b = outline[(i + 1) % outline.size()];
        // Half-open in y, so a vertex on the row counts once.
        if ((a.y <= y) == (b.y <= y)) continue;
        // Interpolates x where the edge meets the row; the half-open test has already dropped
        // horizontal edges, so b.y - a.y is not 0. Edges going down count +1, edges going up -1.
        crossings.push_back(Crossing{a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y), a.y < b.y ? 1 : -1});
      }
      std::sort(crossings.begin(), crossings.end(), [](Crossing const& p, Crossing const& q) { return p.x < q.x; });
      int winding = 0;
      for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
        winding += crossings[i].direction;
        // A winding of 0 means outside, or inside a hole whose outline runs the opposite way.
        if (winding == 0) continue;
        // Samples whose centre (k + 0.5) / Grid lies in [x0, x1).
        int const first = std::max(0, static_cast<int>(std::ceil(crossings[i].x * Grid - 0.5)));
        // A span from x = 1 to 2 gives first = ceil(3.5) = 4 and last = ceil(7.5) - 1 = 7, exactly
        // the four samples of pixel 1. The clamps cut off what lies outside the canvas.
        int const last = std::min(columns - 1, static_cast<int>(std::ceil(crossings[i + 1].x * Grid - 0.5)) - 1);
        for (int k = first; k <= last; ++k) samples_[static_cast<std::size_t>(row * columns + k)] = 1;
      }
    }
  }

  // 0 ... 255 per pixel: the share of its samples inside any filled outline.
  std::vector<unsigned> Coverage() const {
    std::vector<unsigned> out(static_cast<std::size_t>(width_ * height_), 0);
    for (int y = 0; y < height_ * Grid; ++y)
      for (int x = 0; x < width_ * Grid; ++x)
        if (samples_[static_cast<std::size_t>(y * width_ * Grid + x)])
          ++out[static_cast<std::size_t>(y / Grid * width_ + x / Grid)];
    // Rounds to nearest: 8 of 16 samples give (2040 + 8) / 16 = 128, and all 16 give 255.
    for (unsigned& c : out) c = (c * 255 + Grid * Grid / 2) / (Grid * Grid);
    return out;
  }

private:
  int width_;
  int height_;
  std::vector<unsigned char> samples_;
};

// A polygon with its corners on the circle, starting at the rightmost point in either direction.
// The reversed form winds the other way, which cuts a hole when joined to a forward circle.
Outline Circle(Point centre, double radius, bool reversed) {
  Outline out;
  for (int i = 0; i < CircleSteps; ++i) {
    double const a = 2 * Pi * (reversed ? CircleSteps - i : i) / CircleSteps;
    out.push_back(Point{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
  return out;
}

// A stroke from a to b, w wide, with round ends.
void Stroke(Canvas& canvas, Point a, Point b, double w) {
  double const dx = b.x - a.x, dy = b.y - a.y;
  double const length = std::hypot(dx, dy);
  // A stroke of no length has no direction to divide by and becomes just its round end.
  if (length > 0) {
    // Half the width along the normal: from (0, 0) to (4, 0) with w = 2 this is (0, 1), so the
    // body spans y from -1 to 1.
    double const nx = -dy / length * w / 2, ny = dx / length * w / 2;
    canvas.Fill(
        {Point{a.x + nx, a.y + ny}, Point{b.x + nx, b.y + ny}, Point{b.x - nx, b.y - ny}, Point{a.x - nx, a.y - ny}});
  }
  canvas.Fill(Circle(a, w / 2, false));
  canvas.Fill(Circle(b, w / 2, false));
}

// Points along an arc, angles in degrees clockwise from straight up.
std::vector<Point> ArcPoints(Point centre, double radius, double from, double to) {
  // At most 6 degrees per step, so a quarter turn takes 15 steps and 16 points. Equal angles still
  // give one step, which keeps the division below valid.
  int const steps = std::max(1, static_cast<int>(std::ceil(std::fabs(to - from) / 6)));
  std::vector<Point> out;
  for (int i = 0; i <= steps; ++i) {
    double const a = (from + (to - from) * i / steps) * Pi / 180;
    out.push_back(Point{centre.x + radius * std::sin(a), centre.y - radius * std::cos(a)});
  }
  return out;
}

// A rectangle from (x1, y1) to (x2, y2) with corners of radius top above and bottom below,
// clockwise; grown by `grow` on every side (negative shrinks).
Outline RoundRect(double x1, double y1, double x2, double y2, double top, double bottom, double grow) {
  x1 -= grow, y1 -= grow, x2 += grow, y2 += grow;
  // Radii follow the growth so that both edges of a frame stay concentric: radius 2 grown by 1
  // gives 3, shrunk by 1 gives 1. A radius that would go negative becomes a square corner.
  top = std::max(0.0, top + grow);
  bottom = std::max(0.0, bottom + grow);
  Outline out;
  auto corner = [&out](Point centre, double radius, double from) {
    std::vector<Point> const arc = ArcPoints(centre, radius, from, from + 90);
    out.insert(out.end(), arc.begin(), arc.end());
  };
  // The order top right, bottom right, bottom left, top left makes the outline clockwise; the
  // straight sides arise between the end of one arc and the start of the next.
  corner(Point{x2 - top, y1 + top}, top, 0);
  corner(Point{x2 - bottom, y2 - bottom}, bottom, 90);
  corner(Point{x1 + bottom, y2 - bottom}, bottom, 180);
  corner(Point{x1 + top, y1 + top}, top, 270);
  return out;
}

// Lays the coverage over the picture in the colour, or takes it away from the picture's alpha.
void Over(Picture& picture, std::vector<unsigned> const& coverage, unsigned color, bool erase) {
  // Colours are packed as RRGGBBAA, red in the top byte.
  unsigned const channel[4] = {color >> 24, (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF};
  for (std::size_t i = 0; i < coverage.size(); ++i) {
    unsigned const a = erase ? coverage[i] : coverage[i] * channel[3] / 255;  // the layer's alpha here
    // Skipping empty pixels also guarantees that alpha is above 0 in the division further down.
    if (a == 0) continue;
    auto* px = reinterpret_cast<unsigned char*>(&picture.rgba[i * 4]);
    if (erase) {
      // Erasing scales the alpha only; the colour bytes stay, and neither the layer's colour nor
      // its alpha matters.
      px[3] = static_cast<unsigned char>(px[3] * (255 - a) / 255);
      continue;
    }
    // Source-over blending with colours not premultiplied, so each is weighted by its alpha. White
    // at a = 128 over opaque black: below = 127, alpha = 255, and the channel becomes (255 * 128 +
    // 127) / 255 = 128.
    unsigned const below = px[3] * (255 - a) / 255;
    unsigned const alpha = a + below;
    for (int c = 0; c < 3; ++c)
      px[c] = static_cast<unsigned char>((channel[c] * a + px[c] * below + alpha / 2) / alpha);
    px[3] = static_cast<unsigned char>(alpha);
  }
}

std::vector<double> Numbers(std::istringstream& in) {
  std::vector<double> out;
  for (double v; in >> v;) out.push_back(v);
  // Extraction stops at the end of the line or at a bad token; only the first sets eof, so a stray
  // word raises an error instead of cutting the list short.
  if (!in.eof()) throw std::runtime_error("a number was expected");
  return out;
}

std::vector<Point> Points(std::vector<double> const& values, std::size_t from) {
  // The size is compared first because the subtraction is unsigned and would wrap.
  if (values.size() < from || (values.size() - from) % 2 != 0) throw std::runtime_error("coordinates come in pairs");
  std::vector<Point> out;
  for (std::size_t i = from; i < values.size(); i += 2) out.push_back(Point{values[i], values[i + 1]});
  return out;
}

// Paints one layer line into the picture.
// `t` is the frame's place in a strip (0 to 1).
void Paint(Picture& picture, std::string const& command, std::vector<double> values, double scale, unsigned color,
           bool erase, double t) {
  // Both arc forms take W X Y R FROM TO, so only their first four values are lengths.
  bool const arc = command == "arc" || command == "valuearc";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!arc || i < 4) values[i] *= scale;  // angles stay
  }
  std::vector<double> const& v = values;
  Canvas canvas(picture.width, picture.height);
  if (command == "poly") {
    Outline const outline = Points(v, 0);
    if (outline.size() < 3) throw std::runtime_error("a polygon needs three points");
    canvas.Fill(outline);
  } else if (command == "line" || command == "stroke") {
    if (v.empty()) throw std::runtime_error("a width is expected");
    std::vector<Point> const points = Points(v, 1);
    if (points.size() < 2) throw std::runtime_error("a line needs two points");
    // Segments are filled separately on the same canvas; their round ends overlap into smooth
    // joins, and a translucent colour does not darken there.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) Stroke(canvas, points[i], points[i + 1], v[0]);
    if (command == "stroke") Stroke(canvas, points.back(), points.front(), v[0]);
  } else if (command == "disc") {
    if (v.size() != 3) throw std::runtime_error("disc X Y R");
    canvas.Fill(Circle(Point{v[0], v[1]}, v[2], false));
  } else if (command == "ring") {
    if (v.size() != 4) throw std::runtime_error("ring X Y R W");
    // One outline: the outer circle, then the inner one the other way round, so the hole winds to 0.
    Outline outline = Circle(Point{v[0], v[1]}, v[2] + v[3] / 2, false);
    // Repeating the first point closes the outer circle before the path crosses to the inner one.
    // The way in and the way back then run along the same segment in opposite directions and
    // cancel out.
    outline.push_back(outline.front());
    Outline const inner = Circle(Point{v[0], v[1]}, v[2] - v[3] / 2, true);
    outline.insert(outline.end(), inner.begin(), inner.end());
    outline.push_back(inner.front());
    canvas.Fill(outline);
  } else if (command == "arc" || command == "valuearc") {
    if (v.size() != 6) throw std::runtime_error(command + " W X Y R FROM TO");
    // A value arc grows with the frame: from -135 to 135 at t = 0.5 it ends at 0, straight up.
    double const to = command == "arc" ? v[5] : v[4] + (v[5] - v[4]) * t;
    // An arc with no sweep paints nothing; otherwise its round ends would leave a dot.
    if (std::fabs(to - v[4]) < 1e-9) return;
    std::vector<Point> const points = ArcPoints(Point{v[1], v[2]}, v[3], v[4], to);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) Stroke(canvas, points[i], points[i + 1], v[0]);
  } else if (command == "rrect" || command == "rframe") {
    bool const frameOnly = command == "rframe";
    // A frame has its width in front, which shifts the other values by one.
    std::size_t const at = frameOnly ? 1 : 0;
    if (v.size() != at + 5 && v.size() != at + 6)
      throw std::runtime_error(command + (frameOnly ? " W" : "") + " X1 Y1 X2 Y2 R [RBOTTOM]");
    double const w = frameOnly ? v[0] : 0;
    double const x1 = v[at], y1 = v[at + 1], x2 = v[at + 2], y2 = v[at + 3], r = v[at + 4];
    double const rb = v.size() == at + 6 ? v[at + 5] : r;
    // The frame's line is centred on the given rectangle, half its width outside and half inside;
    // a plain rectangle has w = 0 and is not grown.
    Outline outline = RoundRect(x1, y1, x2, y2, r, rb, w / 2);
    if (frameOnly) {
      // The inner outline the other way round, so the hole winds to 0.
      outline.push_back(outline.front());
      Outline inner = RoundRect(x1, y1, x2, y2, r, rb, -w / 2);
      inner.push_back(inner.front());
      // RoundRect builds clockwise outlines only, so the inner one is appended backwards. Its
      // repeated first point makes it start and end at the same place.
      outline.insert(outline.end(), inner.rbegin(), inner.rend());
    }
    canvas.Fill(outline);
  } else {
    throw std::runtime_error("unknown command " + command);
  }
  Over(picture, canvas.Coverage(), color, erase);
}

}  // namespace

// Reads the whole description before drawing anything. Colour and erase mode are running state
// that each layer copies when its line is read, so later changes do not affect earlier layers.
std::map<std::string, Picture> DrawPictures(std::string const& description) {
  struct Layer {
    std::string command;
    std::vector<double> values;
    unsigned color;
    bool erase;
    int line;
  };
  struct Drawing {
    bool icon = false;
    int frames = 1;  // a strip of square frames, top to bottom
    Picture picture;  // size and attributes
    std::vector<Layer> layers;
  };
  std::map<std::string, Drawing> drawings;
  // Points into the map, whose elements keep their address when others are inserted.
  Drawing* current = nullptr;
  unsigned color = 0x000000FF;
  bool erase = false;
  std::istringstream lines(description);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    try {
      line = line.substr(0, line.find('#'));
      std::istringstream in(line);
      std::string command;
      if (!(in >> command)) continue;
      if (command == "picture" || command == "icon" || command == "mask" || command == "strip") {
        std::string id, word;
        Drawing drawing;
        drawing.icon = command == "icon";
        Picture& picture = drawing.picture;
        picture.mask = command == "mask";
        if (!(in >> id)) throw std::runtime_error(command + " ID ...");
        if (drawing.icon) {
          picture.width = picture.height = IconGrid;
        } else if (command == "strip") {
          if (!(in >> picture.width >> drawing.frames) || picture.width <= 0 || drawing.frames < 2)
            throw std::runtime_error("strip ID SIZE FRAMES");
          // Width and height describe a single frame here; rendering multiplies the height by the
          // frame count.
          picture.height = picture.width;
        } else if (!(in >> picture.width >> picture.height) || picture.width <= 0 || picture.height <= 0) {
          throw std::runtime_error(command + " ID W H");
        }
        while (in >> word) {
          int x = 0, y = 0;
          if (command == "picture" && word == "hot" && in >> x >> y) {
            picture.attributes["hotx"] = std::to_string(x);
            picture.attributes["hoty"] = std::to_string(y);
          } else if (command == "picture" && word == "minalpha" && in >> x) {
            picture.attributes["minalpha"] = std::to_string(x);
          } else {
            // An option whose numbers cannot be read also ends here.
            throw std::runtime_error("unknown option " + word);
          }
        }
        // The prefix lets an icon and a picture share an id. Ids are read up to white space, so no
        // picture id can contain the prefix with its blank.
        std::string const key = (drawing.icon ? "icon " : "") + id;
        if (drawings.count(key)) throw std::runtime_error(id + " twice");
        current = &(drawings[key] = std::move(drawing));
        // Every drawing starts with opaque black in paint mode, whatever the one before it used.
        color = 0x000000FF;
        erase = false;
      } else if (!current) {
        throw std::runtime_error("a picture or icon line must come first");
      } else if (command == "color") {
        std::string hex;
        in >> hex;
        if (hex.size() != 8 || hex.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
          throw std::runtime_error("color RRGGBBAA");
        color = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
      } else if (command == "erase" || command == "paint") {
        erase = command == "erase";
      } else {
        // Only the numbers are checked here. The command name and its number of values are checked
        // when the layer is painted, so the line number is kept for that error.
        current->layers.push_back(Layer{command, Numbers(in), color, erase, number});
      }
    } catch (std::exception const& e) {
      throw std::runtime_error("line " + std::to_string(number) + ": " + e.what());
    }
  }

  std::map<std::string, Picture> out;
  auto render = [](Drawing const& drawing, int width, int height, double scale) {
    Picture picture = drawing.picture;
    picture.width = width;
    picture.height = height * drawing.frames;
    picture.rgba.clear();
    // A strip is its frames drawn one by one and stacked.
    for (int frame = 0; frame < drawing.frames; ++frame) {
      // Each frame starts fully transparent, so nothing carries over from the frame before.
      Picture one = drawing.picture;
      one.width = width;
      one.height = height;
      one.rgba.assign(static_cast<std::size_t>(width * height * 4), '\0');
      // The first frame gets 0 and the last 1: three frames get 0, 0.5 and 1. A single picture
      // gets 0.
      double const t = drawing.frames > 1 ? static_cast<double>(frame) / (drawing.frames - 1) : 0;
      for (Layer const& layer : drawing.layers) {
        try {
          Paint(one, layer.command, layer.values, scale, layer.color, layer.erase, t);
        } catch (std::exception const& e) {
          throw std::runtime_error("line " + std::to_string(layer.line) + ": " + e.what());
        }
      }
      // Rows run top to bottom and all frames have the same width, so appending the bytes stacks
      // them.
      picture.rgba += one.rgba;
    }
    return picture;
  };
  for (auto const& [key, drawing] : drawings) {
    if (!drawing.icon) {
      out[key] = render(drawing, drawing.picture.width, drawing.picture.height, 1.0);
      continue;
    }
    for (int size : IconSizes) {
      // Outlines are scaled before sampling rather than resizing a finished image: at size 10 the
      // factor is 0.625, so a 16-unit span covers 10 pixels.
      Picture icon = render(drawing, size, size, static_cast<double>(size) / IconGrid);
      icon.mask = true;
      // Drops the five characters of the key's prefix, so icon "x" yields icon10_x, icon13_x,
      // icon17_x and icon21_x.
      out["icon" + std::to_string(size) + "_" + key.substr(5)] = std::move(icon);
    }
  }
  return out;
}

std::string WriteMask(Picture const& picture) {
  std::string out = "MASK";
  // Four bytes, lowest first, independent of the host's byte order.
  auto number = [&out](unsigned value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  number(static_cast<unsigned>(picture.width));
  number(static_cast<unsigned>(picture.height));
  number(0);
  number(0);
  // Starts at the first alpha byte and steps by pixel, so colours are dropped. With the 20-byte
  // header, a 2 x 2 mask takes 24 bytes.
  for (std::size_t i = 3; i < picture.rgba.size(); i += 4) out.push_back(picture.rgba[i]);
  return out;
}

std::string WriteTga(Picture const& picture) {
  std::string out(18, '\0');
  out[2] = 2;  // true colour, uncompressed
  // Sizes are 16-bit, low byte first: a width of 300 is stored as 0x2C, 0x01.
  out[12] = static_cast<char>(picture.width & 0xFF);
  out[13] = static_cast<char>(picture.width >> 8);
  out[14] = static_cast<char>(picture.height & 0xFF);
  out[15] = static_cast<char>(picture.height >> 8);
  out[16] = 32;
  out[17] = 0x28;  // top row first, 8 alpha bits
  for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
    // TGA keeps pixels as blue, green, red, alpha, so red and blue swap places.
    out.push_back(picture.rgba[i + 2]);
    out.push_back(picture.rgba[i + 1]);
    out.push_back(picture.rgba[i]);
    out.push_back(picture.rgba[i + 3]);
  }
  return out;
}
