#pragma once

#include "core/MObject.h"
#include "core/MRectT.h"
#include "core/MVector2DT.h"

class MOpenGLTexture;

// What a colour image (MBitmap) and a coverage mask (MAlphaMask) share: the size, the inclusive
// clip rectangle that every drawing primitive respects, the changed flag that tells the texture
// cache to upload again, eight attachment slots and two owned texture slots.
//
// The image owns its textures and every attachment of kind Owned and deletes them with itself.
// Not copyable as such: the derived images copy their pixels and start without textures. No
// locks: the caller owns the image (or holds the window lock) for the duration of a call.
class MBaseBitmap : public MObject {
public:
  // Attachment kinds; an Owned object is deleted with the image.
  enum AttachmentKind { Borrowed = 0, Owned = 2 };

  struct Attachment {
    int identifier = -1;  // -1: the slot is free
    int kind = Borrowed;
    MObject* object = nullptr;
  };

  static constexpr int AttachmentCount = 8;
  static constexpr int TextureCount = 2;

  MBaseBitmap() = default;
  MBaseBitmap(MBaseBitmap const&) = delete;
  MBaseBitmap& operator=(MBaseBitmap const&) = delete;
  // Frees the attachments, then deletes the second and the first texture.
  ~MBaseBitmap() override;

  int GetWidth() const { return width_; }
  int GetHeight() const { return height_; }
  MVector2DT<int> GetSize() const { return {width_, height_}; }

  // Drawing writes only inside this rectangle (inclusive edges); (0, 0, -1, -1) when empty.
  MRectT<int> const& GetClipRect() const { return clipRect_; }
  // Callers narrow it to draw into part of the image; it is not checked against the size, so a
  // caller keeps it inside the image.
  void SetClipRect(MRectT<int> const& rect) { clipRect_ = rect; }

  bool IsChanged() const { return changed_; }
  void SetChanged(bool changed) { changed_ = changed; }

  Attachment& GetAttachment(int index);
  // Slot 0 for drawers of the shared context, slot 1 for the second kind of context. The image
  // owns what is set here and deletes a texture it replaces.
  MOpenGLTexture* GetTexture(int slot) const;
  void SetTexture(int slot, MOpenGLTexture* texture);

  // Intersects rect with the clip rectangle; true when nothing is left.
  bool ClipRectangle(MRectT<int>& rect) const;
  // Clips a block transfer from source into this image: dest is the rectangle here, srcPos the
  // source pixel that lands on its top-left corner; both are adjusted. The source is limited by
  // its size, this image by its clip rectangle. True when nothing is left.
  bool ClipBlockTransfer(MRectT<int>& dest, MVector2DT<int>& srcPos, MBaseBitmap const& source) const;

protected:
  // Deletes both textures.
  void DeleteTextures();

  int width_ = 0;
  int height_ = 0;
  MRectT<int> clipRect_{0, 0, -1, -1};
  bool changed_ = false;
  Attachment attachments_[AttachmentCount];
  MOpenGLTexture* textures_[TextureCount] = {nullptr, nullptr};
};
