#pragma once

#include "editors/MColorEditor.h"

// A colour swatch whose click opens a colour editor in a modal window owned by the button. The
// button follows the editor while the window is open (firing its change event each time); Ok
// keeps the chosen colour, anything else restores the colour it had, and either way the change
// event fires once more when the window has gone.
class MColorSelectButton : public MColorButton {
public:
  MColorSelectButton(MControl* parent, MString const& id,
                     MColorStorage color = MColorStorage(MColor(255, 255, 255, 255)));
  ~MColorSelectButton() override;

  void Click(int x, int y) override;
  void OnEditorChange(MOnNotifyParams& params);
};
