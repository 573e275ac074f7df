// imgconv IN OUT.tga: a PNG or JPEG picture as a texture the engine loads.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/imgconv/imgconv.h"

namespace {

const char kHelp[] =
    "usage: imgconv IN.png|IN.jpg OUT.tga [options]\n"
    "Writes the uncompressed 24-bit TGA the engine loads (put it in the archive's\n"
    "Tga24 folder). The engine maps every texel to its 256-colour palette (2 bits\n"
    "of red, 3 of green, 3 of blue) when it loads the file.\n"
    "  --size WxH        texture size: width 16, 32, 64 or 128, height a power of\n"
    "                    two (default: the nearest powers of two within 16..128)\n"
    "  --dither          error diffusion toward the palette (default)\n"
    "  --no-dither       texels as they are; the engine truncates them\n"
    "  --key R,G,B       this colour (and texels less than half opaque) becomes the\n"
    "                    transparent key; other texels keep clear of its colour index\n"
    "  --preview FILE    also writes FILE.png: the texture as the engine shows it\n"
    "                    (through the palette and the shade table at full light)\n"
    "  --help            this text\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "imgconv: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string in, out, preview, error;
  PictureOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (a == "--dither") {
      options.dither = true;
    } else if (a == "--no-dither") {
      options.dither = false;
    } else if (a == "--size") {
      if (!value(v)) return Fail("--size needs a value");
      if (!ParseTextureSize(v, options.width, options.height, error)) return Fail(error);
    } else if (a == "--key") {
      if (!value(v)) return Fail("--key needs a value");
      if (!ParseKeyColour(v, options.key, error)) return Fail(error);
      options.hasKey = true;
    } else if (a == "--preview") {
      if (!value(preview)) return Fail("--preview needs a file name");
    } else if (a.size() > 1 && a[0] == '-') {
      std::fputs(kHelp, stderr);
      return Fail("unknown option " + a);
    } else if (in.empty()) {
      in = a;
    } else if (out.empty()) {
      out = a;
    } else {
      return Fail("more than one input and one output given");
    }
  }
  if (in.empty() || out.empty()) {
    std::fputs(kHelp, stderr);
    return 2;
  }
  RgbaImage picture;
  if (!ReadPicture(in, picture, error)) return Fail(error);
  TexturePicture texture;
  if (!ConvertPicture(picture, options, texture, error)) return Fail(in + ": " + error);
  if (!WriteFileBytes(out, EncodeTga24(texture.width, texture.height, texture.rgb)))
    return Fail("cannot write " + out);
  std::printf("%s: %dx%d texture from a %dx%d picture%s", out.c_str(), texture.width,
              texture.height, picture.width, picture.height, options.dither ? ", dithered" : "");
  if (texture.keyIndex >= 0)
    std::printf(", key colour index %d on %d texels", texture.keyIndex, texture.keyedTexels);
  std::printf("\n");
  if (!preview.empty()) {
    std::vector<uint8_t> rgb, indices;
    if (!PreviewTexture(texture, rgb, indices, error)) return Fail(error);
    if (!WriteRgbPng(preview, texture.width, texture.height, rgb))
      return Fail("cannot write " + preview);
  }
  return 0;
}
