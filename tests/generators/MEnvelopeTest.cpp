#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "generators/MEnvelope.h"
#include "generators/MEnvelopeComputer.h"
#include "presets/MXmlStore.h"
#include "tests/generators/EnvelopeTestSupport.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/MTestText.h"

namespace {

using envtest::AddPoints;
using EnvType = MEnvelopeItemType;

// Loads an envelope from the XML of its element.
void LoadEnvelopeXml(MEnvelope& envelope, std::string const& xml) {
  MXmlItem item;
  presettest::Parse(item, xml);
  MXmlStore store(false, item);
  envelope.Store(store);
}

// The element an envelope saves into, as compact XML.
std::string SaveEnvelopeXml(MEnvelope& envelope) {
  MXmlItem item;
  presettest::Parse(item, "<Envelope/>");
  MXmlStore store(true, item);
  envelope.Store(store);
  return presettest::Compact(item);
}

std::vector<double> XsOf(MEnvelope const& envelope) {
  std::vector<double> xs;
  for (int i = 0; i < envelope.points.GetCount(); ++i) xs.push_back(envelope.points[i]->x);
  return xs;
}

}  // namespace

TEST(EnvelopeStore, PointTypeAndFlagsFollowTheOlderForms) {
  struct Row {
    char const* point;
    MEnvelopeItemType::Enum type;
    int flags;
  };
  Row const rows[] = {
      {R"(<Point c="0.5"/>)", EnvType::Mode3, 0x0C},           // files before "Type": a curvature meant "Mode 3"
      {R"(<Point c="0"/>)", EnvType::Mode2, 0x0C},             // ... and none "Mode 2"
      {R"(<Point c="0.5" Type="Wobble"/>)", EnvType::Mode1, 0x0C},  // unknown keywords give the first type
      {R"(<Point Type="sines" fixed="1"/>)", EnvType::Sines, 0x0D},  // "fixed" stands in for absent flags
      {R"(<Point Flags="3" fixed="1"/>)", EnvType::Mode2, 0x03},     // ... but not for present ones
      {R"(<Point Flags="0"/>)", EnvType::Mode2, 0x00},
  };
  for (Row const& row : rows) {
    MEnvelope envelope;
    LoadEnvelopeXml(envelope, std::string("<Envelope>") + row.point + "</Envelope>");
    ASSERT_EQ(envelope.points.GetCount(), 1) << row.point;
    EXPECT_EQ(envelope.points[0]->Type, row.type) << row.point;
    EXPECT_EQ(envelope.points[0]->flags, row.flags) << row.point;
  }

  // Saving leaves "Type" out when it is the curvature's default, and always writes the flags.
  MEnvelope envelope;
  AddPoints(envelope, {{.x = 0, .type = EnvType::Mode2}, {.x = 0.5, .type = EnvType::Mode3, .c = 0.5}, {.x = 1, .type = EnvType::Mode1}});
  std::string const xml = SaveEnvelopeXml(envelope);
  EXPECT_EQ(xml, R"(<Envelope><Point Flags="0"/><Point c="0.5" Flags="0" x="0.5"/>)"
                 R"(<Point Flags="0" Type="Mode 1" x="1"/></Envelope>)");
}

TEST(EnvelopeStore, LockedSidesStoreOneWidth) {
  MEnvelope envelope;
  AddPoints(envelope, {{.x = 0.5, .flags = MEnvelopeItem::LockSides, .smoothX1 = 0.25, .smoothX2 = 0.75},
                       {.x = 0.75, .smoothX1 = 0.25, .smoothX2 = 0.75}});
  std::string const xml = SaveEnvelopeXml(envelope);
  EXPECT_EQ(xml, R"(<Envelope><Point Flags="4" SmoothX1="0.25" x="0.5"/>)"
                 R"(<Point Flags="0" SmoothX1="0.25" SmoothX2="0.75" x="0.75"/></Envelope>)");

  MEnvelope loaded;
  LoadEnvelopeXml(loaded, R"(<E><Point Flags="4" SmoothX1="0.25" SmoothX2="0.75"/></E>)");
  EXPECT_EQ(loaded.points[0]->SmoothX2, 0.25);
}

TEST(EnvelopeStore, SaveThenLoadRestoresEveryField) {
  MEnvelope envelope;
  envelope.StoreRange = 1;
  envelope.MinX = -0.5;
  envelope.MaxX = 2;
  envelope.MinY = -1;
  envelope.MaxY = 0.75;
  envelope.DrawingMode = 1;
  envelope.SnapToGridY = 1;
  envelope.OverrideUnitsX = 7;
  AddPoints(envelope, {{.x = -0.5, .y = -0.5, .type = EnvType::Free1, .c = -0.5, .flags = 0x13, .smoothX1 = 0.25,
                        .smoothX2 = 0.5, .cx = 0.25, .smoothingType = 1},
                       {.x = 0.25, .y = 0.75, .type = EnvType::Stairs, .c = 0.25, .flags = 0x4C, .smoothX1 = 0.5},
                       {.x = 2, .y = 0, .type = EnvType::Sines, .c = -0.25, .flags = 0x01}});
  envelope.points[1]->SmoothX2 = 0.5;  // what locked sides give when loading
  std::string const xml = SaveEnvelopeXml(envelope);

  MEnvelope loaded;
  loaded.StoreRange = 1;
  LoadEnvelopeXml(loaded, xml);
  EXPECT_EQ(loaded.MinX, -0.5);
  EXPECT_EQ(loaded.MaxX, 2);
  EXPECT_EQ(loaded.MinY, -1);
  EXPECT_EQ(loaded.MaxY, 0.75);
  EXPECT_EQ(loaded.DrawingMode, 1);
  EXPECT_EQ(loaded.SnapToGridX, 0);
  EXPECT_EQ(loaded.SnapToGridY, 1);
  EXPECT_EQ(loaded.OverrideUnitsX, 7);
  EXPECT_EQ(loaded.OverrideUnitsY, 0);
  ASSERT_EQ(loaded.points.GetCount(), 3) << xml;
  envtest::ExpectSamePoints(envelope, loaded);

  // Without the range flag the range is neither written nor read.
  MEnvelope plain;
  AddPoints(plain, {{.x = 0.5}});
  EXPECT_EQ(SaveEnvelopeXml(plain), R"(<Envelope><Point Flags="0" x="0.5"/></Envelope>)");
  MEnvelope ignoring;
  LoadEnvelopeXml(ignoring, R"(<E MinX="0.25" MaxY="4"/>)");
  EXPECT_EQ(ignoring.MinX, 0);
  EXPECT_EQ(ignoring.MaxY, 1);
}

// Stored numbers are untrusted: NaN and infinities must not reach Repair and the computer.
TEST(EnvelopeStore, NonFiniteNumbersLoadAsTheFieldDefault) {
  struct Field {
    char const* name;
    bool range;                  // an attribute of the envelope, not of the point
    double nan, plusInf, minusInf;  // what each loads as
  };
  Field const fields[] = {
      {"x", false, 0, 0, 0},         {"y", false, 0, 0, 0},         {"c", false, 0, 1, -1},
      {"cx", false, 0, 1, -1},       {"SmoothX1", false, 0, 1, 0},  {"SmoothX2", false, 0, 1, 0},
      {"MinX", true, 0, 0, 0},       {"MinY", true, 0, 0, 0},       {"MaxX", true, 1, 1, 1},
      {"MaxY", true, 1, 1, 1},
  };
  std::pair<char const*, int> const texts[] = {{"nan", 0}, {"inf", 1}, {"1e400", 1}, {"-inf", 2}};
  for (Field const& field : fields) {
    for (auto const& [text, which] : texts) {
      std::string const attribute = std::string(" ") + field.name + "=\"" + text + "\"";
      std::string const xml = "<E" + (field.range ? attribute : "") + "><Point x=\"0.25\" y=\"0.5\"" +
                              " Type=\"Mode 2\" Flags=\"0\"" + (field.range ? "" : attribute) +
                              "/><Point x=\"0.75\" y=\"1\" SmoothX1=\"0.5\" Flags=\"8\"/></E>";
      MEnvelope envelope;
      envelope.StoreRange = 1;
      LoadEnvelopeXml(envelope, xml);
      double const expected = which == 0 ? field.nan : which == 1 ? field.plusInf : field.minusInf;
      MEnvelopeItem const& p = *envelope.points[0];
      std::string const name = field.name;
      double const got = name == "x"          ? p.x
                         : name == "y"        ? p.y
                         : name == "c"        ? p.c
                         : name == "cx"       ? p.cx
                         : name == "SmoothX1" ? p.SmoothX1
                         : name == "SmoothX2" ? p.SmoothX2
                         : name == "MinX"     ? envelope.MinX
                         : name == "MinY"     ? envelope.MinY
                         : name == "MaxX"     ? envelope.MaxX
                                              : envelope.MaxY;
      EXPECT_EQ(got, expected) << xml;
      // The computer then sees finite numbers only.
      MEnvelopeComputer computer(envelope);
      double block[64];
      computer.Get(block, 0, 1.0 / 64, 64);
      for (double v : block) ASSERT_TRUE(std::isfinite(v)) << xml;
    }
  }
}

// Smoothing widths are fractions of the room beside a point, but a stored file may hold any
// number: they load clamped to 0 .. 1, and the envelope's values stay near its points' values.
TEST(EnvelopeStore, SmoothingWidthsLoadClampedToTheirRoom) {
  struct Row {
    std::string attributes;  // of the smoothed point
    double smoothX1, smoothX2;
  };
  std::string const digits63 = "1" + std::string(62, '0');
  Row const rows[] = {
      {R"(SmoothX1="1e30" Flags="8")", 1, 0},
      {R"(SmoothX1="1e6" Flags="12")", 1, 1},  // locked sides take SmoothX1 for both
      {R"(SmoothX1="-5" SmoothX2="0.5" Flags="0")", 0, 0.5},
      {R"(SmoothX1="0.25" SmoothX2="1e30" Flags="0")", 0.25, 1},
      {R"(SmoothX1="-1e30" SmoothX2="-0.5" Flags="8")", 0, 0},
      {"SmoothX1=\"" + digits63 + "\" Flags=\"4\"", 1, 1},
      {"SmoothX1=\"0.5\" SmoothX2=\"-" + digits63 + "\" Flags=\"0\"", 0.5, 0},
      {R"(SmoothX1="nan" SmoothX2="2" Flags="0")", 0, 1},
  };
  for (Row const& row : rows) {
    std::string const xml = R"(<E MinX="0.25" MaxX="2" MinY="-1" MaxY="4"><Point x="0.25" y="0.5"/>)"
                            R"(<Point x="0.75" y="1" )" +
                            row.attributes + R"(/><Point x="1.25" y="-1" SmoothX1="1" Flags="12"/>)"
                                             R"(<Point x="2" y="0.25"/></E>)";
    MEnvelope envelope;
    envelope.StoreRange = 1;
    LoadEnvelopeXml(envelope, xml);
    ASSERT_EQ(envelope.points.GetCount(), 4) << xml;
    EXPECT_EQ(envelope.points[1]->SmoothX1, row.smoothX1) << xml;
    EXPECT_EQ(envelope.points[1]->SmoothX2, row.smoothX2) << xml;

    MEnvelopeComputer computer(envelope);
    constexpr int kCount = 512;
    double const step = 1.75 / kCount;
    std::vector<double> values(kCount + 1);
    std::vector<float> floats(kCount + 1);
    computer.Get(values.data(), 0.25, step, kCount + 1);
    computer.SetPosition(0.25);
    computer.Get(floats.data(), 0.25, step, kCount + 1);
    // A corner smoothed on one side only overshoots a little (up to 1.11 here); a width past
    // its room threw the curve out by orders of magnitude.
    for (int i = 0; i <= kCount; ++i) {
      double const x = 0.25 + i * step;
      ASSERT_TRUE(values[i] >= -1.5 && values[i] <= 1.5) << xml << " at " << x << ": " << values[i];
      ASSERT_TRUE(floats[i] >= -1.5f && floats[i] <= 1.5f) << xml << " at " << x << ": " << floats[i];
    }
  }
}

TEST(EnvelopeRepair, SpacesThenSorts) {
  struct Row {
    std::vector<std::pair<double, int>> in;  // x and flags
    std::vector<double> out;
  };
  double const e = 1e-10;
  std::vector<Row> const rows = {
      {{{0, 1}, {0.5, 0}, {0.5, 0}, {1, 1}}, {0, 0.5 - e, 0.5, 1}},
      {{{0, 0}, {0, 0}, {0, 0}}, {0}},                       // pushed below MinX and deleted
      {{{0, 0}, {0.5, 0}, {0.3, 0}, {1, 0}}, {0, 0.3 - e, 0.3, 1}},  // spacing runs before the sort
      {{{0, 1}, {1, 1}, {1, 0}}, {0, 1}},                    // pushed past MaxX and deleted
      {{{0, 1}, {0.5, 1}, {0.5, 1}, {1, 1}}, {0, 0.5, 0.5, 1}},  // fixed x stays on its neighbour
      {{{0, 0x40}, {0, 0}, {1, 0}}, {0, e, 1}},              // locked points are not moved either
      {{{-0.5, 0}, {0.5, 0}, {2, 0}}, {0, 0.5, 1}},          // clamped into the range
  };
  for (Row const& row : rows) {
    MEnvelope envelope;
    for (auto const& [x, flags] : row.in) AddPoints(envelope, {{.x = x, .y = 2, .flags = static_cast<unsigned char>(flags)}});
    envelope.Repair();
    EXPECT_EQ(XsOf(envelope), row.out) << ::testing::PrintToString(row.in);
    for (int i = 0; i < envelope.points.GetCount(); ++i) EXPECT_EQ(envelope.points[i]->y, 1);
  }

  // At equal x, a point fixed both ways sorts first; other equal points keep their order.
  MEnvelope envelope;
  AddPoints(envelope, {{.x = 0.7, .flags = 1}, {.x = 0.5, .flags = 1}, {.x = 0.5, .flags = 3}, {.x = 1, .flags = 1}});
  envelope.Repair();
  std::vector<int> flags;
  for (int i = 0; i < envelope.points.GetCount(); ++i) flags.push_back(envelope.points[i]->flags);
  EXPECT_EQ(XsOf(envelope), (std::vector<double>{0.5, 0.5, 0.7, 1}));
  EXPECT_EQ(flags, (std::vector<int>{3, 1, 1, 1}));
}

namespace {

// The repair as first written: points dropped in place, then the cocktail sort by
// MEnvelopeItem::Compare. Quadratic, and the reference the repair must still match.
void RepairByDeletingAndSwapping(MEnvelope& envelope) {
  auto& points = envelope.points;
  bool disorder = false;
  double previous = envelope.MinX;
  for (int i = 0; i < points.GetCount(); ++i) {
    MEnvelopeItem& p = *points[i];
    p.x = std::max(envelope.MinX, std::min(envelope.MaxX, p.x));
    p.y = std::max(envelope.MinY, std::min(envelope.MaxY, p.y));
    if (p.x < previous) disorder = true;
    previous = p.x;
  }
  for (int j = 0; j < points.GetCount();) {
    MEnvelopeItem& p = *points[j];
    if (p.flags & (MEnvelopeItem::FixedX | MEnvelopeItem::Locked)) {
      ++j;
      continue;
    }
    if (j > 0 && points[j - 1]->x >= p.x) {
      p.x = points[j - 1]->x + 1e-10;
      if (p.x > envelope.MaxX) {
        points.Delete(j, false, true);
        continue;
      }
    }
    if (j + 1 < points.GetCount() && points[j + 1]->x <= p.x) {
      p.x = points[j + 1]->x - 1e-10;
      if (p.x < envelope.MinX) {
        points.Delete(j, false, true);
        continue;
      }
    }
    ++j;
  }
  if (disorder) points.BubbleSort([](MEnvelopeItem const* a, MEnvelopeItem const* b) { return a->Compare(*b); });
}

}  // namespace

TEST(EnvelopeRepair, MatchesDeletingInPlaceAndTheCocktailSortOnRandomPoints) {
  // Few distinct positions, so that ties, fixed and locked points, pushes past both ends and
  // deletions all occur; the y identifies each point.
  unsigned seed = 2024;
  auto next = [&seed](unsigned n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  unsigned char const flagChoices[] = {0, 0, 0, 0x0C, 0x01, 0x02, 0x03, 0x40, 0x13};
  for (int round = 0; round < 400; ++round) {
    int const count = static_cast<int>(next(60));
    int const positions = 1 + static_cast<int>(next(12));
    MEnvelope mine, reference;
    for (int i = 0; i < count; ++i) {
      double const x = -0.25 + 1.5 * next(positions + 1) / positions;
      unsigned char const flags = flagChoices[next(sizeof(flagChoices))];
      AddPoints(mine, {{.x = x, .y = i / 100.0, .flags = flags}});
      AddPoints(reference, {{.x = x, .y = i / 100.0, .flags = flags}});
    }
    mine.MaxY = reference.MaxY = 1e9;
    mine.Repair();
    RepairByDeletingAndSwapping(reference);
    SCOPED_TRACE(round);
    envtest::ExpectSamePoints(mine, reference);
    EXPECT_EQ(mine.points.GetCapacity(), reference.points.GetCapacity());
  }
}

TEST(EnvelopeEdit, DeletionsKeepWhatMustStay) {
  MEnvelope envelope;
  AddPoints(envelope, {{.x = 0, .flags = 0x11}, {.x = 0.2, .flags = 0x10}, {.x = 0.4, .flags = 0x12},
                       {.x = 0.6, .flags = 0x50}, {.x = 0.8, .flags = 0x00}});
  envelope.DeleteSelection();
  EXPECT_EQ(XsOf(envelope), (std::vector<double>{0, 0.4, 0.8}));

  MEnvelope duplicates;
  AddPoints(duplicates, {{.x = 0.5, .y = 1}, {.x = 0.5, .y = 1}, {.x = 0.5, .y = 1}, {.x = 0.5, .y = 0}});
  duplicates.DeleteDuplicities();
  EXPECT_EQ(duplicates.points.GetCount(), 2);
  EXPECT_EQ(duplicates.points[1]->y, 0);

  MEnvelope ends;
  ends.MinX = 0.25;
  ends.AddEnvelopePoints(0.2, 0.6);
  ASSERT_EQ(ends.points.GetCount(), 2);
  EXPECT_EQ(ends.points[0]->x, 0.25);
  EXPECT_EQ(ends.points[1]->y, 0.6);
  EXPECT_EQ(ends.points[1]->flags, 0x0D);
  EXPECT_NEAR(ends.Get(0.625), 0.4, 1e-15);
}

TEST(EnvelopeItemText, CurvatureStrings) {
  struct Row {
    MEnvelopeItemType::Enum type;
    double c, cx;
    char const* text;
  };
  Row const rows[] = {
      {EnvType::Stairs, 0.1, 0, "1 stair"},     {EnvType::Stairs, 0.5, 0, "16 stairs"},
      {EnvType::Mode1, -0.125, 0, "-12%"},      {EnvType::Double1, 0.125, 0, "13%"},
      {EnvType::Free1, -0.25, 0.5, "50% x -25%"}, {EnvType::Pulses, 0.25, 0, "4 pulses"},
      {EnvType::Saw, 1, 0, "64 teeth"},         {EnvType::Saw, 0.15, 0, "1 tooth"},
      {EnvType::Triangles, 0.2, 0, "3 triangles"}, {EnvType::Sines, -0.1, 0, "1 wave"},
      {EnvType::Smooth2, 0.5, 0, ""},
  };
  for (Row const& row : rows) {
    MEnvelopeItem item;
    item.Type = row.type;
    item.c = row.c;
    item.cx = row.cx;
    EXPECT_EQ(Text(item.GetCurvatureString()), row.text) << row.type << " " << row.c;
  }
}

TEST(EnvelopeSmoothing, RoomAndPositions) {
  struct Row {
    std::vector<double> xs;
    int index;
    unsigned char flags;
    double left, right;
  };
  std::vector<Row> const rows = {
      {{0.2, 0.4, 1}, 1, 0, 0.3, 0.7},          // half way to each neighbour
      {{0.2, 0.4, 1}, 1, 0x08, 0.3, 0.5},       // proportional: the nearer neighbour on both sides
      {{0.2, 0.4, 1}, 0, 0, 0.1, 0.3},          // first point: the right side mirrored
      {{0.2, 0.4, 1}, 2, 0, 0.7, 1.3},          // last point: the left side mirrored
      {{0.7}, 0, 0, 0.7, 0.7},                  // a lone point has no room
      {{0.7}, 0, 0x08, 0.7 - 1.7e308, 0.7 + 1.7e308},
  };
  for (Row const& row : rows) {
    MEnvelope envelope;
    for (double x : row.xs) AddPoints(envelope, {{.x = x}});
    envelope.points[row.index]->flags = row.flags;
    double left = -9, right = -9;
    envelope.GetSmoothWidthExtremes(row.index, left, right);
    EXPECT_NEAR(left, row.left, 1e-15) << row.index << " " << int(row.flags);
    EXPECT_NEAR(right, row.right, 1e-15) << row.index << " " << int(row.flags);
  }

  // Widths are fractions of the room: 0 at the point, 1 at its edge; locked sides use SmoothX1.
  MEnvelope envelope;
  AddPoints(envelope, {{.x = 0.2}, {.x = 0.4, .smoothX1 = 1, .smoothX2 = 0.5}, {.x = 1}});
  double left = 0, right = 0;
  envelope.GetSmoothWidthPosition(1, left, right);
  EXPECT_DOUBLE_EQ(left, 0.3);
  EXPECT_DOUBLE_EQ(right, 0.55);
  envelope.points[1]->flags = MEnvelopeItem::LockSides;
  envelope.GetSmoothWidthPosition(1, left, right);
  EXPECT_DOUBLE_EQ(right, 0.7);

  // A lone point's smoothing ends stay at the point whatever the widths.
  MEnvelope lone;
  AddPoints(lone, {{.x = 0.7, .smoothX1 = 0.3, .smoothX2 = 0.9}});
  lone.GetSmoothWidthPosition(0, left, right);
  EXPECT_EQ(left, 0.7);
  EXPECT_EQ(right, 0.7);
}
