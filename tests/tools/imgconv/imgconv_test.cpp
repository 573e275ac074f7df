// imgconv: pictures written with libpng (and libjpeg) come out as textures
// the engine loads; dithering keeps more of a gradient through the palette;
// a key colour becomes the key; bad pictures and sizes fail cleanly.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "tests/tools/fixtures.h"
#include "engine/render/texture.h"
#include "tools/lib/picture/image_io.h"
#include "tools/lib/picture/texture_picture.h"
#include "tools/lib/engineview/engine_view.h"

using namespace tessalo;

namespace {



RgbaImage Gradient(int w, int h) {
  RgbaImage img{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &img.rgba[(size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 255 / (w - 1));
      p[1] = uint8_t(96 + y * 64 / h);
      p[2] = uint8_t(255 - x * 255 / (w - 1));
      p[3] = 255;
    }
  return img;
}

size_t DistinctColours(const std::vector<uint8_t>& rgb) {
  std::set<uint32_t> seen;
  for (size_t i = 0; i + 2 < rgb.size(); i += 3) seen.insert(uint32_t(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
  return seen.size();
}

class ImgConv : public fixtures::TempFolderTest {};

TEST(TextureSides, NearestPowerOfTwoWithinTheEnginesRange) {
  const int cases[][2] = {{1, 16}, {16, 16}, {22, 16}, {23, 32}, {45, 32}, {46, 64}, {100, 128},
                          {128, 128}, {5000, 128}};
  for (const auto& c : cases) EXPECT_EQ(NearestTextureSide(c[0]), c[1]) << c[0];
}

TEST(TextureSides, SizesTheEngineCannotLoadAreRefused) {
  std::string error;
  EXPECT_TRUE(CheckTextureSize(128, 256, error));
  EXPECT_TRUE(CheckTextureSize(16, 1, error));
  for (auto [w, h] : {std::pair{8, 8}, {256, 64}, {100, 64}, {64, 48}}) EXPECT_FALSE(CheckTextureSize(w, h, error)) << w;
  // The heap: LoadTga holds 4 bytes a texel beside a render context.
  EXPECT_FALSE(CheckTextureSize(128, 512, error));
  EXPECT_NE(error.find("262120"), std::string::npos) << error;
  // And the engine agrees: the largest allowed loads, the next does not.
  for (auto [h, loads] : {std::pair{256, true}, {512, false}}) {
    int w2 = 0, h2 = 0;
    std::vector<uint8_t> indices, rgb;
    const bool ok = EngineTgaView(EncodeTga24(128, h, std::vector<uint8_t>(size_t(128) * h * 3, 0x80)), w2, h2,
                                  indices, rgb, error);
    EXPECT_EQ(ok, loads) << h;
  }
}

TEST(PictureConversion, FilteringKeepsFlatColoursAndAveragesDetail) {
  RgbaImage flat{40, 40, {}};
  for (int i = 0; i < 1600; ++i) flat.rgba.insert(flat.rgba.end(), {31, 95, 159, 255});
  PictureOptions o;
  o.width = 32, o.height = 16, o.dither = false;
  TexturePicture t;
  std::string error;
  ASSERT_TRUE(ConvertPicture(flat, o, t, error)) << error;
  for (size_t i = 0; i < t.rgb.size(); i += 3) ASSERT_EQ(t.rgb[i] << 16 | t.rgb[i + 1] << 8 | t.rgb[i + 2], 31 << 16 | 95 << 8 | 159);
  // One-texel black and white stripes halved become mid grey, not stripes.
  RgbaImage stripes{64, 64, {}};
  for (int i = 0; i < 64 * 64; ++i) {
    const uint8_t v = (i % 2) ? 255 : 0;
    stripes.rgba.insert(stripes.rgba.end(), {v, v, v, 255});
  }
  ASSERT_TRUE(ConvertPicture(stripes, o, t, error)) << error;
  for (size_t i = 0; i < t.rgb.size(); ++i) EXPECT_NEAR(t.rgb[i], 128, 8);
}

// Through the engine's palette and shade table a dithered gradient shows
// more distinct colours than an undithered one.
TEST_F(ImgConv, DitheringKeepsMoreOfAGradient) {
  std::string pngError;
  ASSERT_TRUE(WriteRgbaPng(Path("gradient.png"), Gradient(256, 64), pngError)) << pngError;
  size_t colours[2] = {0, 0};
  int k = 0;
  for (const char* mode : {"--no-dither", "--dither"}) {
    const auto r = fixtures::RunTool(IMGCONV_TOOL, {Path("gradient.png"), Path("g.tga"), mode, "--size", "128x32",
                                      "--preview", Path("preview.png")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    RgbaImage preview;
    std::string error;
    ASSERT_TRUE(ReadPicture(Path("preview.png"), preview, error)) << error;
    ASSERT_EQ(preview.width, 128);
    ASSERT_EQ(preview.height, 32);
    std::vector<uint8_t> rgb;
    for (size_t i = 0; i < preview.rgba.size(); i += 4) rgb.insert(rgb.end(), {preview.rgba[i], preview.rgba[i + 1], preview.rgba[i + 2]});
    colours[k++] = DistinctColours(rgb);
  }
  EXPECT_GT(colours[1], colours[0] + colours[0] / 2) << colours[0] << " vs " << colours[1];
}

// Dithering keeps the average colour of an area close to the picture's.
TEST(PictureConversion, DitheringKeepsTheAverageColour) {
  RgbaImage img{64, 64, {}};
  for (int i = 0; i < 64 * 64; ++i) img.rgba.insert(img.rgba.end(), {100, 150, 200, 255});
  PictureOptions o;
  TexturePicture t;
  std::string error;
  ASSERT_TRUE(ConvertPicture(img, o, t, error));
  double sum[3] = {0, 0, 0};
  for (size_t i = 0; i < t.rgb.size(); ++i) sum[i % 3] += t.rgb[i];
  const double n = double(t.rgb.size() / 3);
  EXPECT_NEAR(sum[0] / n, 100, 3);
  EXPECT_NEAR(sum[1] / n, 150, 3);
  EXPECT_NEAR(sum[2] / n, 200, 3);
}

// A keyed colour becomes the key: after LoadTga and TextureSetKey exactly
// the keyed texels are 0 (not drawn) and no other texel is.
TEST_F(ImgConv, KeyColourBecomesTheKey) {
  RgbaImage img = Gradient(64, 64);
  for (int y = 16; y < 48; ++y)
    for (int x = 8; x < 24; ++x) {
      uint8_t* p = &img.rgba[(size_t(y) * 64 + x) * 4];
      p[0] = 255, p[1] = 0, p[2] = 255;
    }
  // Near-key colours elsewhere must not turn transparent.
  for (int x = 40; x < 64; ++x) {
    uint8_t* p = &img.rgba[(size_t(60) * 64 + x) * 4];
    p[0] = 250, p[1] = 10, p[2] = 240;
  }
  std::string pngError;
  ASSERT_TRUE(WriteRgbaPng(Path("keyed.png"), img, pngError)) << pngError;
  for (const char* mode : {"--dither", "--no-dither"}) {
    const auto r = fixtures::RunTool(IMGCONV_TOOL, {Path("keyed.png"), Path("k.tga"), "--key", "255,0,255", mode});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<uint8_t> tga;
    std::string error;
    ASSERT_TRUE(ReadFileBytes(Path("k.tga"), tga, error));
    int w = 0, h = 0;
    std::vector<uint8_t> indices, rgb;
    ASSERT_TRUE(EngineTgaView(tga, w, h, indices, rgb, error)) << error;
    ASSERT_EQ(w, 64);
    Texture tex{};
    TextureInit(tex, indices.data(), w, h, "k");
    TextureSetKey(tex, uint8_t(ColourIndex(255, 0, 255)));
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const bool keyed = y >= 16 && y < 48 && x >= 8 && x < 24;
        ASSERT_EQ(indices[size_t(y) * 64 + x] == 0, keyed) << mode << " " << x << "," << y;
      }
  }
}

// Less than half opaque counts as keyed when a key is given.
TEST(PictureConversion, TransparentTexelsBecomeTheKey) {
  RgbaImage img = Gradient(32, 32);
  for (int i = 0; i < 32 * 16; ++i) img.rgba[size_t(i) * 4 + 3] = 0;
  PictureOptions o;
  o.hasKey = true;
  o.key[0] = 0, o.key[1] = 255, o.key[2] = 0;
  TexturePicture t;
  std::string error;
  ASSERT_TRUE(ConvertPicture(img, o, t, error));
  EXPECT_EQ(t.keyedTexels, 32 * 16);
  EXPECT_EQ(t.keyIndex, ColourIndex(0, 255, 0));
  EXPECT_EQ(t.rgb[0] << 16 | t.rgb[1] << 8 | t.rgb[2], 0x00FF00);
}

void WriteJpeg(const std::string& path, const RgbaImage& img) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = JDIMENSION(img.width);
  info.image_height = JDIMENSION(img.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(img.width) * 3);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < img.width; ++x)
      for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = img.rgba[(size_t(info.next_scanline) * img.width + x) * 4 + c];
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&info, &p, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
}

// A JPEG and its TGA: the top-left texel stays at the top left (the TGA
// stores the bottom row first).
TEST_F(ImgConv, JpegBecomesATgaTheRightWayUp) {
  RgbaImage img{48, 20, {}};
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 48; ++x) {
      const uint8_t v = y < 10 ? 230 : 20;
      img.rgba.insert(img.rgba.end(), {v, v, v, 255});
    }
  WriteJpeg(Path("pic.jpg"), img);
  const auto r = fixtures::RunTool(IMGCONV_TOOL, {Path("pic.jpg"), Path("pic.tga"), "--no-dither"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::vector<uint8_t> tga, rgb;
  std::string error;
  ASSERT_TRUE(ReadFileBytes(Path("pic.tga"), tga, error));
  int w = 0, h = 0;
  ASSERT_TRUE(DecodeTga24(tga, w, h, rgb));
  EXPECT_EQ(w, 64);  // 48 is nearer 64 than 32
  EXPECT_EQ(h, 16);
  EXPECT_EQ(tga[17] & 0x20, 0);  // bottom-left origin, as LoadTga expects
  EXPECT_GT(rgb[0], 200);                          // top row light
  EXPECT_LT(rgb[(size_t(h - 1) * w) * 3], 50);     // bottom row dark
}

TEST_F(ImgConv, BadPicturesAndOptionsFailWithAMessage) {
  std::string pngError;
  ASSERT_TRUE(WriteRgbaPng(Path("good.png"), Gradient(32, 32), pngError)) << pngError;
  const std::string png = fixtures::ReadText(Path("good.png"));
  fixtures::WriteText(Path("text.png"), "this is not a picture\n");
  fixtures::WriteText(Path("empty.png"), "");
  fixtures::WriteText(Path("cut.png"), png.substr(0, png.size() / 2));
  fixtures::WriteText(Path("cut.jpg"), std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{Path("text.png"), Path("o.tga")}, "not a PNG or JPEG"},
      {{Path("empty.png"), Path("o.tga")}, "empty file"},
      {{Path("cut.png"), Path("o.tga")}, "PNG"},
      {{Path("cut.jpg"), Path("o.tga")}, "JPEG"},
      {{Path("missing.png"), Path("o.tga")}, "cannot open"},
      {{Path("good.png"), Path("o.tga"), "--size", "128x512"}, "heap"},
      {{Path("good.png"), Path("o.tga"), "--size", "256x64"}, "width 256"},
      {{Path("good.png"), Path("o.tga"), "--size", "64x48"}, "height 48"},
      {{Path("good.png"), Path("o.tga"), "--size", "64"}, "WIDTHxHEIGHT"},
      {{Path("good.png"), Path("o.tga"), "--key", "1,2"}, "R,G,B"},
      {{Path("good.png"), Path("o.tga"), "--key", "1,2,300"}, "R,G,B"},
      {{Path("good.png"), Path("o.tga"), "--bogus"}, "unknown option"},
  };
  for (const Case& c : cases) {
    const auto r = fixtures::RunTool(IMGCONV_TOOL, c.args);
    EXPECT_EQ(r.exitCode, 1) << c.args[0] << ": " << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args.back() << ": " << r.err;
    EXPECT_EQ(r.err.find("Sanitizer"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("o.tga")));
}

}  // namespace
