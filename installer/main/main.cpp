/*
 * Installs X11 windowing and registers setup layers before MRunProgram, whose result becomes the
 * exit status.
 */
#include "gui/x11/MWindowSystemX11.h"
#include "installer/MProgram.h"
#include "installer/MSetupStartUp.h"

int main(int argc, char** argv) {
  MWindowSystemX11::InstallAsDefault();
  MRegisterSetupLayers();
  return MRunProgram(argc, argv);
}
