#pragma once

// Root of the framework's polymorphic classes: gives every derived object a virtual destructor so
// that owners holding an MObject* can delete it.
class MObject {
public:
  MObject() = default;
  MObject(MObject const&) = default;
  MObject& operator=(MObject const&) = default;
  virtual ~MObject() = default;
};
