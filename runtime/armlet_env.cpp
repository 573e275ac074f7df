// The armlet's one global pointer to the block it shares with the host. It
// lives on the ground floor so that the runtime, the resources and the engine
// can read it without pulling in the application: a tool that links the
// armlet library for its archive reader gets no entry point and no demo.
#include "runtime/armlet_env.h"

namespace tessalo {

ArmletEnv* g_env = nullptr;

}  // namespace tessalo
