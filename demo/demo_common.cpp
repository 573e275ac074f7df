// The slot table's installer, the input conventions of the demos and their
// texture loading.
#include "demo/demos.h"
#include "engine/render/render_context.h"
#include "engine/render/texture.h"
#include "resources/tga.h"
#include "runtime/heap.h"
#include "runtime/armlet_env.h"
#include "runtime/standard.h"

namespace tessalo {

int ActionPressed(int32_t action) {
  ArmletEnv& env = *g_env;
  const uint8_t code = env.settings.keyMap[action];
  if (code == 0 || !env.keyDown[code]) return 0;
  env.keyDown[code] = 0;
  return 1;
}

int DemoTouched() { return g_env->stylusDown != 0; }

void DemoPresent() { PresentBackBuffer(AppContext(), 2); }

uint32_t RandomBits() { return static_cast<uint32_t>(Random()); }

int LoadDemoTexture(Texture& texture, const char* file, int flip) {
  char name[48];
  StrCopy(name, "Tga24/");
  StrCat(name, file);
  int32_t width = 0, height = 0;
  uint8_t* pixels = nullptr;
  uint8_t average = 0;
  texture.pixels = nullptr;
  if (!LoadTga(name, &width, &height, &pixels, &average)) return 0;
  if (flip) FlipRows(pixels, width, height);
  if (!TextureInit(texture, pixels, width, height, name)) {
    Free(pixels);
    texture.pixels = nullptr;
    return 0;
  }
  return 1;
}

void FreeDemoTextures(Texture* textures, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    Free(textures[i].pixels);
    textures[i].pixels = nullptr;
  }
}

void InstallDemoSlot(int32_t index, DemoSlot& slot) {
  switch (index) {
    case 0: PixelDemoSlot(slot); break;
    case 1: LineDemoSlot(slot); break;
    case 2: SpriteDemoSlot(slot); break;
    case 3: ScaledSpriteDemoSlot(slot); break;
    case 4: DepthSpriteDemoSlot(slot); break;
    case 5: DirectTriangleDemoSlot(slot); break;
    case 6: UntexturedCubeDemoSlot(slot); break;
    case 7: TexturedCubeDemoSlot(slot); break;
    case 8: TriangleListDemoSlot(slot); break;
    case 9: SpheresDemoSlot(slot); break;
    case 10: TorusKnotDemoSlot(slot); break;
    case 11: SpindleDemoSlot(slot); break;
    case 12: HouseDemoSlot(slot); break;
    case 13: CarDemoSlot(slot); break;
    case 14: ForestDemoSlot(slot); break;
    default: KeyScreenSlot(slot); break;  // slot 15
  }
}

}  // namespace tessalo
