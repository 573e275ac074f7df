/// @file
/// The one block shared by the host shell and the armlet: its byte layout is
/// fixed, because armlethost runs a separately built armlet image against it.
/// Everything the armlet learns from the host, and every status it reports,
/// passes through these 632 bytes. Little-endian; addresses are 32-bit words
/// (the host places the block and the frame buffer below 4 GiB).
#pragma once
#include <cstddef>
#include <cstdint>

namespace tessalo {

/// Persisted settings: stored byte for byte as "Tessalo.cfg".
struct Settings {
  uint8_t dirty;          ///< 1 = changed, save at exit; always stored as 0
  uint8_t keyMap[8];      ///< virtual-key code per action, 0 = unassigned
  uint8_t reserved[259];  ///< kept and written back unchanged
};
static_assert(sizeof(Settings) == 268);

/// The actions a user assigns keys to: indices into Settings::keyMap.
enum KeyAction : int {
  kActionLeft = 0,   ///< "Left Move"
  kActionRight = 1,  ///< "Right Mode"
  kActionUp = 2,     ///< "Up Move"
  kActionDown = 3,   ///< "Down Move"
  kAction1 = 4,
  kAction2 = 5,
  kAction3 = 6,
  kAction4 = 7,
};

/// statusArmlet values.
enum : uint8_t {
  kStatusQuit = 13,          ///< ordinary quit
  kStatusStdlibFailed = 14,  ///< "failed to init stdlib"
  kStatusGameFailed = 15,    ///< "failed to init game"
  kStatusDivision = 16,      ///< "division overflow" (never set)
  kStatusSlotFailed = 17,    ///< a demo could not start; failedLoad names its file
  kStatusNotStarted = 18,    ///< set by the host: the first call did not start the armlet
};

/// The block the host shares with the armlet: input, time, the frame buffer,
/// the archive, the working memory, the settings and the status bytes.
/// Offsets are fixed (the field comments give them).
struct ArmletEnv {
  int16_t firstCall;      ///< 0: 1 until the armlet's first call starts
  int16_t displayMode;    ///< 2: frame-buffer layout, 0, 1 or 2
  uint32_t armletImage;   ///< 4: start of the loaded image (armlethost only)
  uint32_t workMemory;    ///< 8: armlet working memory, 4-byte aligned
  uint32_t frameBuffer;   ///< 12: 16-bit screen pixels of this frame
  uint32_t pakData;       ///< 16: the in-memory data archive
  int32_t pakSize;        ///< 20: its length in bytes
  uint32_t tickNow;       ///< 24: tick count (ms) at the start of this frame
  uint32_t reserved28;    ///< 28
  uint32_t tickPrev;      ///< 32: tickNow of the previous frame
  int32_t hostWord36;     ///< 36: armlethost sets 64; never read by the armlet
  int32_t frameMs;        ///< 40: tickNow - tickPrev
  uint32_t reserved44[2]; ///< 44..51
  uint32_t stylusLast;    ///< 52: last seen x/y word at 612, for move detection
  union {                 ///< 56..79
    uint32_t reserved56[6];
    /// With statusArmlet 17: the archive name of the last file the demo
    /// opened (or tried to) before it gave up, terminated ("" for none).
    char failedLoad[24];
  };
  Settings settings;      ///< 80..347
  int32_t lastKey;        ///< 348: most recent accepted key code
  uint8_t keyDown[256];   ///< 352..607: 1 while a key is down (consumers clear)
  uint8_t stylusDown;     ///< 608: a touch happened
  uint8_t stylusUp;       ///< 609: a lift happened
  uint8_t stylusMoved;    ///< 610: the stylus position changed
  uint8_t reserved611;    ///< 611
  int16_t stylusX;        ///< 612
  int16_t stylusY;        ///< 614
  uint8_t statusArmlet;   ///< 616
  uint8_t statusMalloc;   ///< 617
  uint8_t statusFiles;    ///< 618
  uint8_t statusSortz;    ///< 619
  uint8_t reserved620[12];///< 620..631
};

static_assert(sizeof(ArmletEnv) == 632);
static_assert(offsetof(ArmletEnv, firstCall) == 0);
static_assert(offsetof(ArmletEnv, displayMode) == 2);
static_assert(offsetof(ArmletEnv, armletImage) == 4);
static_assert(offsetof(ArmletEnv, workMemory) == 8);
static_assert(offsetof(ArmletEnv, frameBuffer) == 12);
static_assert(offsetof(ArmletEnv, pakData) == 16);
static_assert(offsetof(ArmletEnv, pakSize) == 20);
static_assert(offsetof(ArmletEnv, tickNow) == 24);
static_assert(offsetof(ArmletEnv, tickPrev) == 32);
static_assert(offsetof(ArmletEnv, hostWord36) == 36);
static_assert(offsetof(ArmletEnv, frameMs) == 40);
static_assert(offsetof(ArmletEnv, stylusLast) == 52);
static_assert(offsetof(ArmletEnv, failedLoad) == 56);
static_assert(offsetof(ArmletEnv, settings) == 80);
static_assert(offsetof(ArmletEnv, settings.keyMap) == 81);
static_assert(offsetof(ArmletEnv, lastKey) == 348);
static_assert(offsetof(ArmletEnv, keyDown) == 352);
static_assert(offsetof(ArmletEnv, stylusDown) == 608);
static_assert(offsetof(ArmletEnv, stylusUp) == 609);
static_assert(offsetof(ArmletEnv, stylusMoved) == 610);
static_assert(offsetof(ArmletEnv, stylusX) == 612);
static_assert(offsetof(ArmletEnv, stylusY) == 614);
static_assert(offsetof(ArmletEnv, statusArmlet) == 616);
static_assert(offsetof(ArmletEnv, statusMalloc) == 617);
static_assert(offsetof(ArmletEnv, statusFiles) == 618);
static_assert(offsetof(ArmletEnv, statusSortz) == 619);

/// The four status bytes 616..619 read as one little-endian word.
inline uint32_t StatusWord(const ArmletEnv& env) {
  return uint32_t(env.statusArmlet) | uint32_t(env.statusMalloc) << 8 |
         uint32_t(env.statusFiles) << 16 | uint32_t(env.statusSortz) << 24;
}

/// The stylus x/y pair as the one word at offset 612.
inline uint32_t StylusWord(const ArmletEnv& env) {
  return uint32_t(uint16_t(env.stylusX)) | uint32_t(uint16_t(env.stylusY)) << 16;
}

/// The one place where a 32-bit address field of the block becomes a pointer.
template <class T>
inline T* EnvPointer(uint32_t address) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(address));
}

/// The host's side of the same conversion: only valid for addresses below 4 GiB.
inline uint32_t EnvAddress(const void* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

/// The armlet's working memory, in bytes: the heap ArmletStart sets up.
constexpr int32_t kArmletHeapSize = 618496;
/// Bytes the host adds to the archive length for the data block: the heap
/// (618,496) plus 632 for ArmletEnv and 8 for alignment.
constexpr int32_t kDataBlockExtra = 619136;

/// The armlet's stored pointer to the block, set on its first call.
extern ArmletEnv* g_env;

}  // namespace tessalo

/// The armlet entry: called once per frame by the host. Always returns 0.
/// Global, since the host and the raw image's start call it by name.
int32_t ArmletMain(tessalo::ArmletEnv* env);
