// A device program on the board (enginedemo, or your own armlet's): the
// desktop's main() (command line, machine, run, exit status) with the
// bare-metal backend, and the program's ArmletMain linked in, reading
// Data.pak in place from flash as the device maps it. The program is named
// after the first word of its command line (the image's name, as
// scripts/run-mcu.sh gives it). Without a command line (a board with no
// debugger) it runs as on the handheld.
#include <cstdint>

#include "host/host_main.h"
#include "host/linked_armlet.h"

extern "C" const uint8_t __pak_start[], __pak_end[];

using namespace tessalo;

namespace {

// The data load: the archive stays in flash (the armlet only reads it), the
// block in RAM holds ArmletEnv and the armlet's heap. A firmware with no
// archive linked in fails as a missing Data.pak does.
int32_t LoadFlashData(host::Host& host) {
  const size_t length = static_cast<size_t>(__pak_end - __pak_start);
  if (length == 0) return 12;
  void* block = host.platform.Malloc(kDataBlockExtra);
  if (block == nullptr) return 1;
  host.block = block;
  host.blockSize = kDataBlockExtra;
  ArmletEnv* env = host::PlaceArmletEnv(block);
  env->pakData = EnvAddress(__pak_start);
  env->pakSize = static_cast<int32_t>(length);
  env->firstCall = 1;
  env->workMemory = EnvAddress(env) + sizeof(ArmletEnv);
  host.env = env;
  return 0;
}

// The desktop's linked program (its armlet call, block release and error
// texts) with the data load above.
const host::HostProgram kFlashArmletProgram = {
    LoadFlashData, host::kLinkedArmletProgram.CallArmlet, host::kLinkedArmletProgram.ReleaseBlock,
    host::kLinkedArmletProgram.HostErrorText, {12, 12}};

}  // namespace

int main(int argc, char** argv) {
  static char name[] = "enginedemo";
  static char* fallback[] = {name, nullptr};
  if (argc == 0) {
    argc = 1;
    argv = fallback;
  }
  // The firmware answers to the name it is started under, as the desktop's
  // programs do; the rest of its identity is its armlet's.
  host::Identity identity;
  if (!host::LinkedIdentity(argv[0], identity)) return 1;
  identity.name = argv[0];
  return host::RunHostProgram(argc, argv, identity, kFlashArmletProgram);
}
