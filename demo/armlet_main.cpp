// The armlet entry: the one function the host calls, once per frame. The
// first call brings up the runtime and the application and draws nothing;
// every later call runs one frame.
#include "demo/app.h"
#include "demo/identity.h"
#include "resources/resources_start.h"
#include "runtime/armlet_env.h"
#include "runtime/heap.h"
#include "runtime/standard.h"

// The program the host runs this armlet as: the demo's own identity.
constexpr tessalo::AppIdentity tessalo::kAppIdentity = tessalo::kDemoIdentity;

namespace tessalo {

static void FirstCall(ArmletEnv* env) {
  if (!ArmletStart(env)) return;  // statusArmlet 14 is set
  if (!AppInit()) env->statusArmlet = kStatusGameFailed;
}

}  // namespace tessalo

int32_t ArmletMain(tessalo::ArmletEnv* env) {
  using namespace tessalo;
  if (env->firstCall) {
    FirstCall(env);
    return 0;
  }
  env->frameMs = static_cast<int32_t>(env->tickNow - env->tickPrev);
  const uint32_t stylus = StylusWord(*env);
  if (stylus != env->stylusLast) {
    env->stylusMoved = 1;
    env->stylusLast = stylus;
  }
  if (StatusWord(*env) != 0) {
    AppShutdown();
  } else if (AppFrame()) {
    AppPresent();
  } else if (env->statusArmlet == 0) {
    env->statusArmlet = kStatusQuit;  // Exit, or a failure a status byte names
  }
  env->tickPrev = env->tickNow;
  return 0;
}
