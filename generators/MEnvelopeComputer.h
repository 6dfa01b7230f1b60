#pragma once

#include "core/MList.h"

class MEnvelope;

// Evaluates an envelope: one evaluator (Item) per interval of x, each knowing where it ends, and
// a cursor so that a left-to-right sweep finds its item at once. Built from the envelope once;
// it keeps nothing of it, so the owner calls Initialize again after the envelope changes. One
// thread at a time.
class MEnvelopeComputer {
public:
  // A segment evaluator: covers the positions from the previous item's end x up to its own.
  class Item {
  public:
    explicit Item(double endX) : endX(endX) {}
    virtual ~Item() = default;

    virtual Item* Duplicate() const = 0;
    virtual double Get(double x) const = 0;
    // count values at start, start + step, ... (the float form computes in double).
    virtual void Get(double* out, double start, double step, int count) const = 0;
    virtual void Get(float* out, double start, double step, int count) const = 0;
    // The slopes; numeric unless a shape knows its own.
    virtual double GetDerivativeLeft(double x) const;
    virtual double GetDerivativeRight(double x) const;

    double endX;

  protected:
    Item(Item const&) = default;
    Item& operator=(Item const&) = default;
  };

  // Throws "Invalid control point type." for a sloped, curved segment of an unknown type.
  explicit MEnvelopeComputer(MEnvelope const& envelope);
  MEnvelopeComputer(MEnvelopeComputer const&) = delete;
  MEnvelopeComputer& operator=(MEnvelopeComputer const&) = delete;

  // Rebuilds the items. After a failure the computer must not be evaluated until a later
  // Initialize succeeds.
  void Initialize(MEnvelope const& envelope);

  // The value at x. The cursor only moves forward here: a caller going left calls SetPosition
  // first, or gets the formula of the cursor's item extended. A NaN is read at the last position.
  double Get(double const& x);
  // count values at start, start + step, ... (step > 0), each item's run by its block form.
  void Get(double* out, double start, double step, int count);
  void Get(float* out, double start, double step, int count);
  // Moves the cursor back for a position left of the last one.
  void SetPosition(double const& x);

  MList<Item, MItemType::OwnedPointer> items;
  double position = 0;  // the last position evaluated
  int cursor = 0;       // the item in use; never past the last
  double MinX = 0;
  double MaxX = 1;
  double ZeroTailStart = 1.7e308;  // from here on the envelope stays 0

private:
  void AdvanceCursor(double x);
  template <class T>
  void GetBlock(T* out, double start, double step, int count);
};
