// Span fillers: column clipping, the unsigned whole-word depth test, full and
// blended writes, colour keying and the perspective filler's 13-bit depth.
#include "raster_fixture.h"

#include "engine/raster/span_fill.h"

using namespace tessalo;

namespace {

class SpanTest : public RasterTest {
 protected:
  void Span(int32_t y, int32_t xStart, int32_t xEnd, uint32_t depth, int32_t shade) {
    Rasterizer& r = R();
    r.spanY = y;
    r.spanXStart = xStart;
    r.spanXEnd = xEnd;
    r.spanDepth = depth;
    r.spanShade = shade;
    r.spanU = 0;
    r.spanV = 0;
    r.stepDepth = 0;
    r.stepShade = 0;
    r.stepU = 0;
    r.stepV = 0;
  }
  void UseTexture(const Texture& t, bool perspective) {
    Rasterizer& r = R();
    r.texPixels = t.pixels;
    r.texMode = t.drawMode;
    r.texUMask = perspective ? t.uMask : t.uMask >> 4;
    r.texVMask = perspective ? t.vMask : t.vMask >> 4;
  }
};

// One span of the equality tests: its columns, and its accumulators at
// xStart and their steps.
struct SpanRun {
  int32_t xStart, xEnd;
  uint32_t depth;
  int32_t stepDepth, shade, stepShade, u, stepU, v, stepV;
};

// 128 x 1024 texels, every seventh or so 0 (a keyed texel): a small texture
// from its start, and one of more than 65536 texels.
std::vector<uint8_t> MixedTexels() {
  std::vector<uint8_t> texels(128 * 1024);
  for (size_t i = 0; i < texels.size(); ++i)
    texels[i] = static_cast<uint8_t>((i * 97) % 7 == 0 ? 0 : i * 13);
  return texels;
}

// A back buffer of mixed depths: cleared words, words with bit 31 set and
// others, and every seventh word one of the ends of the unsigned order or
// the words around the sign bit.
std::vector<uint32_t> MixedBackground() {
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  std::vector<uint32_t> background(240 * 320);
  for (uint32_t& w : background) {
    uint32_t k = next() % 4;
    w = k == 0   ? 0
        : k == 1 ? (0x90000000u | (next() & 0xFFFF))
                 : (0x08000000u + (next() & 0x3FFFFFF));
  }
  const uint32_t edges[] = {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x7FFF0000u, 0x80000001u};
  for (size_t i = 0; i < background.size(); i += 7) background[i] = edges[(i / 7) % 5];
  return background;
}

// One span through the edge walkers' own entry: handed over in registers
// with the first pixel of its row, its write chosen as the walkers choose
// it (by the blend flag `mode` for colour spans, by r.texMode otherwise),
// shaded where the shade steps, its short perspective spans by the AVX2
// groups where r.avx2 (as the walkers choose them, once per triangle).
template <raster_span::Texel T>
void WalkerSpan(Rasterizer& r, int32_t mode, bool mayStartLeft, uint32_t* row, int32_t xStart,
                int32_t xEnd, uint32_t depth, uint32_t shade, uint32_t u, uint32_t v,
                uint32_t colour) {
  auto fillBy = [&](const auto& at) {
    const bool shaded = r.stepShade != 0;
    if (mayStartLeft) {
      at.template Fill<true>(r, row, xStart, xEnd, depth, shade, u, v, shaded);
    } else {
      at.template Fill<false>(r, row, xStart, xEnd, depth, shade, u, v, shaded);
    }
  };
  auto fill = [&](auto write) {
    const raster_span::SpanAt<decltype(write)::kWrite, T> at{colour};
    if constexpr (at.kTakesAvx2Short) {
      if (r.avx2 != 0) {
        fillBy(at.Avx2Short());
        return;
      }
    }
    fillBy(at);
  };
  if constexpr (T == raster_span::Texel::kColour) {
    raster_span::ChooseColourWrite(mode, fill);
  } else {
    raster_span::ChooseTexturedWrite(r.texMode, fill);
  }
}

}  // namespace

TEST_F(SpanTest, NegativeStartAdvancesTheAccumulatorsToColumnZero) {
  Span(7, -10, 5, 0x00100000, 0);
  R().stepDepth = 0x10000;  // inverse depth + 1 per pixel
  R().stepShade = 8 << 12;  // intensity + 8 per pixel: level + 1
  FillColourSpan(R(), 0x21, 0);
  for (int32_t x = 0; x < 5; ++x) {
    EXPECT_EQ(At(x, 7), (static_cast<uint32_t>(0x10 + 10 + x) << 16) |
                            (static_cast<uint32_t>(10 + x) << 8) | 0x21)
        << x;
  }
  EXPECT_EQ(At(5, 7), 0u);
  EXPECT_EQ(CountWritten(), 5);
}

TEST_F(SpanTest, EndBeyondTheScreenStopsAtTheLastColumnAndIsClampedInTheRecord) {
  Span(319, 230, 300, 0x00100000, 0);
  FillColourSpan(R(), 1, 0);
  EXPECT_EQ(R().spanXEnd, 240);
  EXPECT_EQ(CountWritten(), 10);
  EXPECT_NE(At(239, 319), 0u);
}

TEST_F(SpanTest, DepthTestComparesTheWholeWordUnsigned) {
  struct Case {
    uint32_t stored, depth;
    bool written;
  } cases[] = {
      {0x00000000, 0x00010000, true},   // cleared buffer, inverse depth 1
      {0x00000000, 0x0000FFFF, true},   // even a fraction beats a cleared word
      {0x12340505, 0x12340505, false},  // equal words: not written
      {0x12340505, 0x12340506, true},   // equal inverse depth, larger fraction
      {0x12340505, 0x12340504, false},
      {0x7FFF0000, 0x80000000, true},  // unsigned: bit 31 is no sign
      {0xFFFF1F00, 0x80000000, false},
  };
  for (const Case& k : cases) {
    Clear(k.stored);
    Span(100, 50, 51, k.depth, 0);
    FillColourSpan(R(), 0x42, 0);
    EXPECT_EQ(At(50, 100) != k.stored, k.written) << std::hex << k.stored << " " << k.depth;
  }
}

TEST_F(SpanTest, FullAndBlendedWritesOfTheColourFiller) {
  // stored word, colour, shade intensity, blend -> expected word.
  struct Case {
    uint32_t stored;
    int32_t colour, intensity, blend;
    uint32_t expected;
  } cases[] = {
      {0, 0x5A, 255, 0, 0x00401F5A},  // full write: depth, level 31, colour
      {0, 0x5A, 8, 0, 0x0040015A},    // intensity 8 = level 1
      // 0xFF over 0x00 at level 31: red 1, green 3, blue 3; level 31 + 31 = 30.
      {0x00301F00, 0xFF, 255, 1, 0x00301E5B},
      {0x00301F07, 0x07, 255, 1, 0x00301E07},  // blue keeps its lowest bit
      {0x00301FC0, 0xC0, 255, 1, 0x00301E80},  // red 3 + 3 -> 2
      {0x00300000, 0x38, 0, 1, 0x00300018},    // green 7 + 0 -> 3 (low bit dropped)
  };
  for (const Case& k : cases) {
    Clear(k.stored);
    Span(3, 0, 1, 0x00400000, k.intensity << 12);
    FillColourSpan(R(), k.colour, k.blend);
    EXPECT_EQ(At(0, 3), k.expected) << std::hex << k.colour << " over " << k.stored;
  }
}

TEST_F(SpanTest, ShadeAccumulatorOutOfRangeNeverReachesTheDepthBits) {
  // A shade that rounding pushed just below 0 or past 255.
  for (int32_t shade : {-1, -4096, 256 << 12}) {
    Clear();
    Span(3, 0, 2, 0x00400000, shade);
    FillColourSpan(R(), 0x11, 0);
    EXPECT_EQ(At(0, 3) >> 16, 0x40u);
    EXPECT_LE((At(0, 3) >> 8) & 0xFF, 31u);
    Clear(0x00500000);
    FillColourSpan(R(), 0x11, 1);
    EXPECT_EQ(At(0, 3) >> 16, 0x50u);
    EXPECT_LE((At(0, 3) >> 8) & 0xFF, 31u);
  }
}

TEST_F(SpanTest, TexturedModesOpaqueKeyedAndBlended) {
  // A 16 x 1 texture: texel 0 at column 0, 0x24 elsewhere.
  std::vector<uint8_t> texels(16, 0x24);
  texels[0] = 0;
  struct Case {
    uint8_t mode;
    uint32_t atTexel0, atTexel24;  // words written over 0x00010F12
  } cases[] = {
      {0, 0x10001F00, 0x10001F24},
      {1, 0x00010F12, 0x10001F24},  // texel 0 leaves pixel and depth alone
      {2, 0x00011609, 0x0001161B},  // blended, depth kept; texel 0 blends too
      {7, 0x00011609, 0x0001161B},
  };
  for (bool perspective : {false, true}) {
    for (const Case& k : cases) {
      Texture t = MakeTexture(texels, 16, 1, k.mode);
      UseTexture(t, perspective);
      Clear(0x00010F12);
      Span(9, 0, 2, 0x10000000, 255 << 12);
      if (perspective) {
        // u / z: a step of one texel per pixel at inverse depth 0x1000.
        R().stepU = static_cast<int32_t>((1u << 29) / ReciprocalTable[0x1000]);
        FillPerspectiveSpan(R());
      } else {
        R().stepU = 1 << 12;
        FillAffineSpan(R());
      }
      EXPECT_EQ(At(0, 9), k.atTexel0) << int(k.mode) << " " << perspective;
      EXPECT_EQ(At(1, 9), k.atTexel24) << int(k.mode) << " " << perspective;
    }
  }
}

TEST_F(SpanTest, AffineAddressingWrapsInBothDirections) {
  // 32 x 8 texture, texel = column + 32 x row (mod 256).
  std::vector<uint8_t> texels(32 * 8);
  for (int i = 0; i < 32 * 8; ++i) texels[i] = static_cast<uint8_t>(i);
  Texture t = MakeTexture(texels, 32, 8);
  UseTexture(t, false);
  // u accumulator: u x w << 8 with w = 2, so one texel column is 2^12; v
  // accumulator: v x H x w << 8, one texel row is W x 2^12.
  Span(0, 0, 64, 0x00200000, 0);
  R().spanU = 30 << 12;
  R().spanV = (6 * 32) << 12;
  R().stepU = 1 << 12;
  R().stepV = 32 << 10;  // a quarter row per pixel
  FillAffineSpan(R());
  for (int32_t x = 0; x < 64; ++x) {
    int32_t column = (30 + x) % 32, row = (6 + x / 4) % 8;
    ASSERT_EQ(At(x, 0) & 0xFF, static_cast<uint32_t>(column + 32 * row)) << x;
  }
}

TEST_F(SpanTest, PerspectiveFillerKeepsThirteenBitsOfInverseDepth) {
  // Depth 64 has inverse depth 8192: stored as 0, and z is ReciprocalTable[0].
  std::vector<uint8_t> texels(16 * 16, 0x31);
  Texture t = MakeTexture(texels, 16, 16);
  UseTexture(t, true);
  uint32_t depth = (ReciprocalTable[64] << 13);
  ASSERT_EQ(depth >> 16, 8192u);
  Span(5, 10, 12, depth, 255 << 12);
  FillPerspectiveSpan(R());
  EXPECT_EQ(At(10, 5), 0x00001F31u);
  // A cleared pixel stays below the whole accumulator, so the pixel is
  // written, but with inverse depth 0 anything drawn later covers it.
  Span(5, 10, 11, 0x00010000, 0);
  FillColourSpan(R(), 0x55, 0);
  EXPECT_EQ(At(10, 5) & 0xFF, 0x55u);
}

TEST_F(SpanTest, LongSpansWriteWhatPixelByPixelSpansWrite) {
  // Long spans run four pixels at a time; one-pixel spans take the plain
  // loop. Both must give the same words, for every filler and mode, over a
  // background of mixed depths (some with bit 31 set, some equal to the
  // accumulator) and with steps that wrap.
  // A small texture, and one of more than 65536 texels.
  std::vector<uint8_t> texels = MixedTexels();
  const std::vector<uint32_t> background = MixedBackground();
  const SpanRun runs[] = {
      {0, 240, 0x08000000, 0x4000, 200 << 12, -700, 0, 1 << 11, 0, 1 << 10},
      {-37, 203, 0x0A000000, -0x9000, 17 << 12, 0, -5000, 3333, 77777, -9999},
      {3, 29, 0xFFFF0000, 0x7FFF, 255 << 12, 9000, 0x7FFF0000, 0x12345, -0x7FFF0000, 0x23456},
      {101, 117, 0x00100000, 0x1000000, 0, 0, 1 << 20, -(1 << 18), 1 << 22, 1 << 19},
      // Short spans: one group and a remainder, or overlapping groups.
      {50, 54, 0x08000000, 0x4000, 200 << 12, -700, 0, 1 << 11, 0, 1 << 10},
      {60, 65, 0x08000000, 0x4000, 200 << 12, -700, 0, 1 << 11, 0, 1 << 10},
      {70, 76, 0x08000000, 0x4000, 200 << 12, -700, 0, 1 << 11, 0, 1 << 10},
      {80, 87, 0x08000000, 0x4000, 200 << 12, -700, 0, 1 << 11, 0, 1 << 10},
      {90, 99, 0x08000000, -0x4000, 200 << 12, 0, 0, 1 << 11, 0, 1 << 10},
      {-3, 2, 0x08000000, 0x4000, 200 << 12, -700, 0, 1 << 11, 0, 1 << 10},
      // Every pixel at the same 13-bit inverse depth (one z for the span),
      // from starts on and off a 16-byte boundary.
      {1, 240, 0x0A008000, 3, 90 << 12, 0, 0x1000000, 0x9000, 0x30000, 0x3A0},
      {2, 200, 0x0A00F000, -5, 90 << 12, 77, -0x1000000, 0x15111, 0x300000, -0x3333},
      {0, 240, 0x07FF8000, 0, 31 << 12, 0, 0x7000000, 1 << 18, 0x90000, 1 << 11},
      // Small steps across a boundary of the upper half, and across 2^32.
      {3, 240, 0x0A00FF00, 1, 90 << 12, 0, 1000, 3000, 5000, 7000},
      {0, 240, 0xFFFFFF80, 1, 90 << 12, 0, 1000, 3000, 5000, 7000},
      {0, 240, 0x00000040, -1, 90 << 12, 0, 1000, 3000, 5000, 7000},
      // Depths around the sign bit and the stored edge words.
      {0, 240, 0x7FFFFF00, 2, 90 << 12, 0, 1000, 3000, 5000, 7000},
      {0, 240, 0x80000000, -0x100000, 90 << 12, 0, 1000, 3000, 5000, 7000},
  };
  struct Fill {
    int kind;  // 0 colour, 1 affine, 2 perspective
    uint8_t mode;
  } fills[] = {{0, 0}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}};
  // Long perspective spans also by the AVX2 groups where this processor
  // has them (RasterAvx2Available is checked below).
  for (int32_t avx2 : {0, 1}) {
    if (avx2 == 1 && !RasterAvx2Available()) continue;
    R().avx2 = avx2;
    for (int32_t height : {32, 1024}) {
      for (const Fill& f : fills) {
        Texture t = MakeTexture(texels, height == 32 ? 64 : 128, height, f.mode);
        UseTexture(t, f.kind == 2);
        for (const SpanRun& k : runs) {
          auto start = [&](int32_t x) {
            uint32_t n = static_cast<uint32_t>(x - k.xStart);
            Span(200, x, k.xEnd, k.depth + n * static_cast<uint32_t>(k.stepDepth),
                 static_cast<int32_t>(static_cast<uint32_t>(k.shade) +
                                      n * static_cast<uint32_t>(k.stepShade)));
            R().spanU = static_cast<int32_t>(static_cast<uint32_t>(k.u) +
                                               n * static_cast<uint32_t>(k.stepU));
            R().spanV = static_cast<int32_t>(static_cast<uint32_t>(k.v) +
                                               n * static_cast<uint32_t>(k.stepV));
            R().stepDepth = k.stepDepth;
            R().stepShade = k.stepShade;
            R().stepU = k.stepU;
            R().stepV = k.stepV;
          };
          auto fill = [&] {
            if (f.kind == 0) FillColourSpan(R(), 0xA7, f.mode);
            if (f.kind == 1) FillAffineSpan(R());
            if (f.kind == 2) FillPerspectiveSpan(R());
          };
          back_ = background;
          start(k.xStart);
          fill();
          std::vector<uint32_t> whole = back_;
          back_ = background;
          for (int32_t x = std::max(k.xStart, 0); x < std::min(k.xEnd, 240); ++x) {
            start(x);
            R().spanXEnd = x + 1;
            fill();
          }
          ASSERT_EQ(whole, back_) << "kind " << f.kind << " mode " << int(f.mode) << " run "
                                  << k.xStart << " height " << height << " avx2 " << avx2;
        }
      }
    }
  }
}

TEST_F(SpanTest, ShortPerspectiveSpansOfEveryLengthWriteWhatPixelByPixelSpansWrite) {
  using raster_span::Texel;
  // With AVX2, perspective spans of 4 to 15 pixels (full or keyed) take
  // groups of four, the last group ending with the span and doing again the
  // pixels the group before it did. Every length, at both ends of the first
  // and the last row (the last group must reach neither past the span nor
  // past the back buffer), through the walkers' entry and the record's: the
  // words must be those of one-pixel spans, and no other word may change.
  std::vector<uint8_t> texels = MixedTexels();
  const std::vector<uint32_t> background = MixedBackground();
  const SpanRun runs[] = {
      // The 13-bit inverse depth (and so z) changes every other pixel; the
      // shade steps.
      {0, 0, 0x0A000000, 0x9000, 200 << 12, -700, -5000, 0x13333, 77777, -0x9999},
      // A flat shade; u and v wrap across the span.
      {0, 0, 0x08008000, -0x30000, 31 << 12, 0, 0x7FFF0000, 0x12345, -0x7FFF0000, 0x23456},
  };
  int32_t spans = 0;
  for (int32_t avx2 : {0, 1}) {
    if (avx2 == 1 && !RasterAvx2Available()) continue;
    for (int32_t height : {32, 1024}) {
      for (uint8_t mode : {0, 1, 2}) {
        Texture t = MakeTexture(texels, height == 32 ? 64 : 128, height, mode);
        UseTexture(t, true);
        for (const SpanRun& k : runs) {
          for (int32_t length = 1; length < 16; ++length) {
            const int32_t places[][2] = {{0, 0}, {0, 240 - length}, {319, 240 - length}, {160, 7}};
            for (const auto& place : places) {
              const int32_t y = place[0], x0 = place[1];
              auto at = [&](int32_t x, uint32_t start, int32_t step) {
                return start + static_cast<uint32_t>(x - x0) * static_cast<uint32_t>(step);
              };
              // The record's span from column x to x1, its accumulators those
              // of the run at x.
              auto record = [&](int32_t x, int32_t x1) {
                Span(y, x, x1, at(x, k.depth, k.stepDepth),
                     static_cast<int32_t>(at(x, static_cast<uint32_t>(k.shade), k.stepShade)));
                R().spanU = static_cast<int32_t>(at(x, static_cast<uint32_t>(k.u), k.stepU));
                R().spanV = static_cast<int32_t>(at(x, static_cast<uint32_t>(k.v), k.stepV));
                R().stepDepth = k.stepDepth;
                R().stepShade = k.stepShade;
                R().stepU = k.stepU;
                R().stepV = k.stepV;
              };
              R().avx2 = 0;
              back_ = background;
              for (int32_t x = x0; x < x0 + length; ++x) {
                record(x, x + 1);
                FillPerspectiveSpan(R());
              }
              const std::vector<uint32_t> expected = back_;
              R().avx2 = avx2;
              back_ = background;
              record(x0, x0 + length);
              FillPerspectiveSpan(R());
              ASSERT_EQ(back_, expected) << "record, length " << length << " at " << x0 << ", "
                                         << y << " mode " << int(mode) << " height " << height
                                         << " avx2 " << avx2 << " step " << k.stepDepth;
              back_ = background;
              record(x0, x0 + length);
              WalkerSpan<Texel::kPerspective>(R(), mode, false, back_.data() + y * 240, x0,
                                              x0 + length, k.depth, static_cast<uint32_t>(k.shade),
                                              static_cast<uint32_t>(k.u),
                                              static_cast<uint32_t>(k.v), 0);
              ASSERT_EQ(back_, expected) << "walker, length " << length << " at " << x0 << ", "
                                         << y << " mode " << int(mode) << " height " << height
                                         << " avx2 " << avx2 << " step " << k.stepDepth;
              ++spans;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(spans, (RasterAvx2Available() ? 2 : 1) * 2 * 3 * 2 * 15 * 4);
}

TEST_F(SpanTest, Avx2GroupsAreTakenWhereTheProcessorHasThem) {
#if defined(__x86_64__)
  EXPECT_EQ(RasterAvx2Available(), __builtin_cpu_supports("avx2") != 0);
#else
  EXPECT_FALSE(RasterAvx2Available());
#endif
}

TEST_F(SpanTest, WalkersEntryWritesWhatPixelByPixelSpansWrite) {
  using raster_span::Texel;
  // The edge walkers hand each span over in registers (WalkerSpan above),
  // not through the record. For every filler and mode, from starts on the
  // screen (Fill<false>, and Fill<true> the same) and left of it
  // (Fill<true>), to ends on it and past it, stepped and flat shades, on the
  // first and the last row: the words must be those that one-pixel spans of
  // the record entry write, and no other word may change. The record's span
  // fields hold a span of another row meanwhile, which must not be read.
  std::vector<uint8_t> texels = MixedTexels();
  const std::vector<uint32_t> background = MixedBackground();
  const SpanRun runs[] = {
      {0, 240, 0x08000000, 0x4000, 200 << 12, -700, 0, 1 << 11, 0, 1 << 10},        // whole row
      {3, 300, 0x0A000000, -0x9000, 17 << 12, 0, -5000, 3333, 77777, -9999},        // past the end
      {5, 12, 0x08000000, 0x4000, 200 << 12, -700, 0, 1 << 11, 0, 1 << 10},         // short
      {239, 241, 0xFFFF0000, 0x7FFF, 255 << 12, 9000, 0x7FFF0000, 0x12345, 3, 5},   // last column
      {-37, 203, 0x0A000000, -0x9000, 17 << 12, 0, -5000, 3333, 77777, -9999},      // left of it
      {-3, 2, 0x08000000, 0x4000, 200 << 12, -700, 0, 1 << 11, 0, 1 << 10},
      {-100, 400, 0x0A008000, 3, 90 << 12, 0, 0x1000000, 0x9000, 0x30000, 0x3A0},   // both sides
      {17, 18, 0x00100000, 0x1000000, 0, 0, 1 << 20, -(1 << 18), 1 << 22, 1 << 19},  // one pixel
  };
  struct Fill {
    Texel texel;
    uint8_t mode;  // colour spans: blend
  } fills[] = {{Texel::kColour, 0},      {Texel::kColour, 1},     {Texel::kAffine, 0},
               {Texel::kAffine, 1},      {Texel::kAffine, 2},     {Texel::kPerspective, 0},
               {Texel::kPerspective, 1}, {Texel::kPerspective, 2}};
  constexpr uint32_t kColour = 0xA7;
  int32_t spans = 0;
  for (int32_t avx2 : {0, 1}) {
    if (avx2 == 1 && !RasterAvx2Available()) continue;
    R().avx2 = avx2;
    for (int32_t height : {32, 1024}) {
      for (const Fill& f : fills) {
        Texture t = MakeTexture(texels, height == 32 ? 64 : 128, height, f.mode);
        UseTexture(t, f.texel == Texel::kPerspective);
        for (const SpanRun& k : runs) {
          for (int32_t y : {0, 319}) {
            // The accumulators of the run at column x.
            auto at = [&](int32_t x, int32_t start, int32_t step) {
              return static_cast<uint32_t>(start) +
                     static_cast<uint32_t>(x - k.xStart) * static_cast<uint32_t>(step);
            };
            auto steps = [&] {
              R().stepDepth = k.stepDepth;
              R().stepShade = k.stepShade;
              R().stepU = k.stepU;
              R().stepV = k.stepV;
            };
            back_ = background;
            for (int32_t x = std::max(k.xStart, 0); x < std::min(k.xEnd, 240); ++x) {
              Span(y, x, x + 1, at(x, static_cast<int32_t>(k.depth), k.stepDepth),
                   static_cast<int32_t>(at(x, k.shade, k.stepShade)));
              R().spanU = static_cast<int32_t>(at(x, k.u, k.stepU));
              R().spanV = static_cast<int32_t>(at(x, k.v, k.stepV));
              steps();
              if (f.texel == Texel::kColour) FillColourSpan(R(), kColour, f.mode);
              if (f.texel == Texel::kAffine) FillAffineSpan(R());
              if (f.texel == Texel::kPerspective) FillPerspectiveSpan(R());
            }
            const std::vector<uint32_t> expected = back_;
            for (bool mayStartLeft : {false, true}) {
              if (!mayStartLeft && k.xStart < 0) continue;
              back_ = background;
              Span(160, 10, 20, 0xFFFFFFFF, 31 << 12);  // another row's span
              steps();
              uint32_t* row = back_.data() + y * 240;
              const uint32_t u = f.texel == Texel::kColour ? 0 : static_cast<uint32_t>(k.u);
              const uint32_t v = f.texel == Texel::kColour ? 0 : static_cast<uint32_t>(k.v);
              const uint32_t shade = static_cast<uint32_t>(k.shade);
              if (f.texel == Texel::kColour) {
                WalkerSpan<Texel::kColour>(R(), f.mode, mayStartLeft, row, k.xStart, k.xEnd,
                                           k.depth, shade, u, v, kColour);
              } else if (f.texel == Texel::kAffine) {
                WalkerSpan<Texel::kAffine>(R(), f.mode, mayStartLeft, row, k.xStart, k.xEnd,
                                           k.depth, shade, u, v, 0);
              } else {
                WalkerSpan<Texel::kPerspective>(R(), f.mode, mayStartLeft, row, k.xStart,
                                                k.xEnd, k.depth, shade, u, v, 0);
              }
              ++spans;
              ASSERT_EQ(back_, expected)
                  << "texel " << int(f.texel) << " mode " << int(f.mode) << " run " << k.xStart
                  << ".." << k.xEnd << " row " << y << " height " << height << " avx2 " << avx2
                  << " mayStartLeft " << mayStartLeft;
            }
          }
        }
      }
    }
  }
  EXPECT_GE(spans, 2 * 8 * 8 * 2 + 2 * 8 * 4 * 2);  // every case ran, without AVX2 at least
}
