// The upper floor's interface.
#pragma once
namespace tessalo {
int High(int x);
}  // namespace tessalo
