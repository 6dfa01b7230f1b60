/*
 * Handles the ownership of attachments and textures and the clipping that drawing does before it
 * touches pixels. Both clip functions treat edges as inclusive, change their arguments in place
 * and return true when there is nothing to draw.
 */
#include "draw/MBaseBitmap.h"

#include <algorithm>

#include "core/MAssert.h"
#include "draw/opengl/MOpenGLTexture.h"

MBaseBitmap::~MBaseBitmap() {
  for (Attachment& a : attachments_) {
    if (a.identifier != -1 && a.kind == Owned) delete a.object;
    a = Attachment();
  }
  delete textures_[1];
  delete textures_[0];
}

MBaseBitmap::Attachment& MBaseBitmap::GetAttachment(int index) {
  M_ASSERT(index >= 0 && index < AttachmentCount, "attachment slot out of range");
  return attachments_[index];
}

MOpenGLTexture* MBaseBitmap::GetTexture(int slot) const {
  M_ASSERT(slot >= 0 && slot < TextureCount, "texture slot out of range");
  return textures_[slot];
}

void MBaseBitmap::SetTexture(int slot, MOpenGLTexture* texture) {
  M_ASSERT(slot >= 0 && slot < TextureCount, "texture slot out of range");
  // Setting the texture that is already in the slot must not delete it.
  if (textures_[slot] != texture) delete textures_[slot];
  textures_[slot] = texture;
}

void MBaseBitmap::DeleteTextures() {
  delete textures_[1];
  // The slots are cleared so that the destructor or a second call does not delete the textures
  // again.
  textures_[1] = nullptr;
  delete textures_[0];
  textures_[0] = nullptr;
}

bool MBaseBitmap::ClipRectangle(MRectT<int>& rect) const {
  rect = rect.Intersection(clipRect_);
  return rect.IsEmpty();
}

bool MBaseBitmap::ClipBlockTransfer(MRectT<int>& dest, MVector2DT<int>& srcPos, MBaseBitmap const& source) const {
  if (dest.IsEmpty()) return true;
  if (dest.left < clipRect_.left) {
    // The source position moves by the same amount as the edge, so each remaining pixel keeps its
    // source pixel.
    srcPos.x += clipRect_.left - dest.left;
    dest.left = clipRect_.left;
  }
  if (dest.top < clipRect_.top) {
    srcPos.y += clipRect_.top - dest.top;
    dest.top = clipRect_.top;
  }
  if (srcPos.x < 0) {
    // A source position of -3 moves the left edge 3 to the right, where source column 0 belongs.
    dest.left -= srcPos.x;
    srcPos.x = 0;
  }
  if (srcPos.y < 0) {
    dest.top -= srcPos.y;
    srcPos.y = 0;
  }
  dest.right = std::min(dest.right, clipRect_.right);
  dest.bottom = std::min(dest.bottom, clipRect_.bottom);
  // This needs the final left edge and source position. With left 10, source x 5 and a source 20
  // wide, right becomes 24, which reads the last column, 19.
  if (dest.right + srcPos.x - dest.left >= source.width_) dest.right = dest.left + source.width_ - srcPos.x - 1;
  if (dest.bottom + srcPos.y - dest.top >= source.height_) dest.bottom = dest.top + source.height_ - srcPos.y - 1;
  return dest.IsEmpty();
}
