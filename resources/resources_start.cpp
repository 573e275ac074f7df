// Start-up of the archive and its decompressor on the armlet's first call.
#include "resources/resources_start.h"

#include "resources/pak_archive.h"
#include "resources/sortz.h"

namespace tessalo {

void ResourcesStart(const void* pakData, int32_t pakLength) {
  // No lent work area until a render context lends its back buffer.
  SortzClearWorkBlock();
  PakSetup(PakSystem(), &SortzSystemState(), pakData,
           pakLength > 0 ? static_cast<uint32_t>(pakLength) : 0);
}

}  // namespace tessalo
