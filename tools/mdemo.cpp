// Demo program: shows what the framework can do so far. The installer replaces it once it exists.
#include <cstdio>

int main() {
  std::puts("Quorvant framework demo");
  std::puts("The installer is not built yet; run scripts/test.sh to exercise what exists.");
  return 0;
}
