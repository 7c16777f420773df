#include <cstdio>

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::puts("quillon " QUILLON_VERSION);
  return 0;
}
