// Armlet code with floating point: the linked form's check refuses it,
// naming Average.
#include <tessalo/tessalo.h>

int Average(int a, int b) {
  const float half = 0.5f;
  return static_cast<int>((static_cast<float>(a) + static_cast<float>(b)) * half);
}
