// imgconv IN OUT.tga: a PNG or JPEG picture as a texture the engine loads.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files/png_file.h"
#include "tools/lib/command_line/arguments.h"
#include "tools/lib/picture/texture_picture.h"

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

int Fail(const std::string& message) { return ToolFailure("imgconv", message); }

}  // namespace

int main(int argc, char** argv) {
  std::string in, out, preview, error;
  PictureOptions options;
  Arguments args(argc, argv);
  while (args.More()) {
    std::string v;
    if (args.Is("--help") || args.Is("-h")) {
      std::fputs(kHelp, stdout);
      return 0;
    } else if (args.Is("--dither")) {
      options.dither = true;
    } else if (args.Is("--no-dither")) {
      options.dither = false;
    } else if (args.Is("--size")) {
      if (!args.Value(v)) return Fail("--size needs a value");
      if (!ParseTextureSize(v, options.width, options.height, error)) return Fail(error);
    } else if (args.Is("--key")) {
      if (!args.Value(v)) return Fail("--key needs a value");
      if (!ParseKeyColour(v, options.key, error)) return Fail(error);
      options.hasKey = true;
    } else if (args.Is("--preview")) {
      if (!args.Value(preview)) return Fail("--preview needs a file name");
    } else if (!args.TakeOperand({&in, &out}, kHelp, "more than one input and one output given", error)) {
      return Fail(error);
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
  if (!WriteFileBytes(out, EncodeTga24(texture.width, texture.height, texture.rgb), error))
    return Fail(error);
  std::printf("%s: %dx%d texture from a %dx%d picture%s", out.c_str(), texture.width,
              texture.height, picture.width, picture.height, options.dither ? ", dithered" : "");
  if (texture.keyIndex >= 0)
    std::printf(", key colour index %d on %d texels", texture.keyIndex, texture.keyedTexels);
  std::printf("\n");
  if (!preview.empty()) {
    std::vector<uint8_t> rgb, indices;
    if (!PreviewTexture(texture, rgb, indices, error)) return Fail(error);
    if (!platform::WritePng8(preview, rgb.data(), texture.width, texture.height, 3, error))
      return Fail(error);
  }
  return 0;
}
