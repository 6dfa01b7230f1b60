#include "installer/MProgram.h"

int main(int argc, char** argv) { return MRunProgram(argc, argv); }
