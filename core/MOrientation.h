#pragma once

// Direction of a gradient, a layout or a scroll bar: 1 horizontal, 2 vertical; a Set holds both
// as bits (3).
struct MOrientation {
  enum Enum { Horizontal = 1, Vertical = 2 };
  using Set = int;
};
