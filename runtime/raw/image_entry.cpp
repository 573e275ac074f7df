// The first instruction of "Armlet.raw". The host calls the image's first
// byte with the image's own start address and the ArmletEnv pointer. The
// image is linked at address 0; before the first frame the entry adds the
// start address to every address word the linker listed (pointer tables,
// address constants), so that the image needs nothing from the host but the
// call. Code reaches its own data relative to the instruction pointer and
// needs no fixing.
#include <cstddef>
#include <cstdint>

#include "runtime/armlet_env.h"

using namespace tessalo;

namespace {

#if defined(__arm__)
// One entry of the linker's relocation table on 32-bit ARM (no addend: the
// address word itself holds its value for an image at address 0).
struct ImageRelocation {
  uint32_t offset;  // where the address word lies, from the image start
  uint32_t info;    // kind; only image-relative entries exist (checked at build time)
};
static_assert(sizeof(ImageRelocation) == 8);
uintptr_t LinkedValue(const ImageRelocation&, uintptr_t word) { return word; }
#else
// One entry of the linker's relocation table (addend form).
struct ImageRelocation {
  uint64_t offset;  // where the address word lies, from the image start
  uint64_t info;    // kind; only image-relative entries exist (checked at build time)
  int64_t addend;   // the word's value when the image lies at address 0
};
static_assert(sizeof(ImageRelocation) == 24);
uintptr_t LinkedValue(const ImageRelocation& r, uintptr_t) { return static_cast<uintptr_t>(r.addend); }
#endif

// Zero in the file; set once the table has been applied.
uint32_t g_relocated = 0;

}  // namespace

// Bounds of the relocation table, placed by the image's linker script.
extern "C" {
__attribute__((visibility("hidden"))) extern const ImageRelocation __armlet_rela_start[];
__attribute__((visibility("hidden"))) extern const ImageRelocation __armlet_rela_end[];
}

extern "C" __attribute__((section(".text.armlet_entry"), used))
int32_t ArmletImageEntry(uintptr_t image, ArmletEnv* env) {
  if (g_relocated == 0) {
    const uintptr_t first = reinterpret_cast<uintptr_t>(__armlet_rela_start);
    const uintptr_t last = reinterpret_cast<uintptr_t>(__armlet_rela_end);
    const size_t count = (last - first) / sizeof(ImageRelocation);
    for (size_t i = 0; i < count; ++i) {
      const ImageRelocation& r = __armlet_rela_start[i];
      uintptr_t* const word = reinterpret_cast<uintptr_t*>(image + r.offset);
      *word = image + LinkedValue(r, *word);
    }
    g_relocated = 1;
  }
  return ArmletMain(env);
}
