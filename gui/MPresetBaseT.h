#pragma once

// Base through which editable objects take part in preset management. It adds no data to B, so
// deriving from it keeps B's layout; the preset manager gives it its hooks.
template <class B>
class MPresetBaseT : public B {
public:
  using B::B;
};
