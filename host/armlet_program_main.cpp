// main() of a desktop program built around someone's own armlet: the host
// shell with the program's ArmletMain linked in and called directly, exactly
// as enginedemo calls the demo application. The program goes by the
// identity its armlet defines (TESSALO_APP_IDENTITY); without a name there,
// it is named after its executable, so that its messages and usage text
// carry that name. An armlet that reads no file runs without a "Data.pak".
#include <string>

#include "host/host_main.h"
#include "host/linked_armlet.h"

int main(int argc, char** argv) {
  std::string name = argc > 0 && argv[0] != nullptr ? argv[0] : "armlet";
  const size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  if (name.empty()) name = "armlet";
  host::Identity identity;
  if (!host::LinkedIdentity(name, identity)) return 1;
  return host::RunHostProgram(argc, argv, identity, host::kOwnArmletProgram);
}
