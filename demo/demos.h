// What the slots share: the installer that fills the slot table, the key and
// stylus conventions every demo follows, and each slot's installer.
#pragma once
#include <cstdint>

#include "demo/app.h"

namespace tessalo {

// Fills slot `index` (0..15) with its four callbacks.
void InstallDemoSlot(int32_t index, DemoSlot& slot);

// An action of the key map counts as pressed while its key's keyDown byte is
// set; reading it consumes the press, so one press acts once. An unassigned
// action (code 0) is never pressed.
int ActionPressed(int32_t action);
// A touch ends a demo: stylusDown is left set for the menu that follows.
int DemoTouched();
// Every slot shows its frame the same way: PresentBackBuffer(context, 2).
void DemoPresent();

// Slot installers, one per demo (slot number in the name's comment).
void PixelDemoSlot(DemoSlot& slot);           // 0
void LineDemoSlot(DemoSlot& slot);            // 1
void SpriteDemoSlot(DemoSlot& slot);          // 2
void ScaledSpriteDemoSlot(DemoSlot& slot);    // 3
void DepthSpriteDemoSlot(DemoSlot& slot);     // 4
void DirectTriangleDemoSlot(DemoSlot& slot);  // 5
void UntexturedCubeDemoSlot(DemoSlot& slot);  // 6
void TexturedCubeDemoSlot(DemoSlot& slot);    // 7
void TriangleListDemoSlot(DemoSlot& slot);    // 8
void SpheresDemoSlot(DemoSlot& slot);         // 9
void TorusKnotDemoSlot(DemoSlot& slot);       // 10
void SpindleDemoSlot(DemoSlot& slot);         // 11
void HouseDemoSlot(DemoSlot& slot);           // 12
void CarDemoSlot(DemoSlot& slot);             // 13
void ForestDemoSlot(DemoSlot& slot);          // 14
void KeyScreenSlot(DemoSlot& slot);           // 15

// The key screen's rules, kept apart from its drawing.
// Gives `code` to `row`, taking it away from any action that held it.
void KeyMapAssign(uint8_t keyMap[8], int32_t row, int32_t code);
// What a touch at (x, y) on the key screen means.
enum KeyScreenTouch : int32_t {
  kTouchNothing = -1,
  // 0..7: the row of that action
  kTouchClearAll = 9,
  kTouchCancel = 10,
  kTouchSaveExit = 11,
};
int32_t KeyScreenTouchAt(int32_t x, int32_t y);

struct Texture;
// Loads "Tga24/" + file into texture (colour indices), flipping the rows
// (bottom-up TGA order to top-down) when asked. 0 when the file is missing,
// is no 24-bit TGA, or its sides are not powers of two from 16 to 128.
int LoadDemoTexture(Texture& texture, const char* file, int flip);
// Frees the pixels of `count` textures loaded with LoadDemoTexture.
void FreeDemoTextures(Texture* textures, int32_t count);
// An angle turned by `step`, kept to its 13 counting bits so that a
// free-running angle never overflows.
inline int32_t Turn(int32_t angle, int32_t step) { return (angle + step) & 8191; }
// Random() as an unsigned value, for the demos' remainders.
uint32_t RandomBits();

}  // namespace tessalo
