// A picture turned into a texture the engine loads (texture_picture.h). Host tool:
// the standard library, and the engine through engine_view for the preview.
#include "tools/lib/picture/texture_picture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/lib/engineview/engine_view.h"

namespace {

bool IsPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

bool ParseInt(const std::string& text, int lo, int hi, int& out) {
  if (text.empty() || text.size() > 6) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  out = std::atoi(text.c_str());
  return out >= lo && out <= hi;
}

// One pass of a separable resampling: tent weights of radius max(1, ratio),
// so a reduction averages every source texel it covers and an enlargement
// interpolates linearly. The engine repeats its textures, so the edges wrap
// around: a tileable picture stays tileable.
struct Tap {
  int index;
  float weight;
};
std::vector<std::vector<Tap>> Taps(int from, int to) {
  std::vector<std::vector<Tap>> taps(static_cast<size_t>(to));
  const double ratio = double(from) / to, radius = std::max(1.0, ratio);
  for (int o = 0; o < to; ++o) {
    const double centre = (o + 0.5) * ratio - 0.5;
    const int first = int(std::floor(centre - radius)), last = int(std::ceil(centre + radius));
    double sum = 0;
    for (int i = first; i <= last; ++i) {
      const double w = 1 - std::abs(i - centre) / radius;
      if (w <= 0) continue;
      taps[size_t(o)].push_back({((i % from) + from) % from, float(w)});
      sum += w;
    }
    for (Tap& t : taps[size_t(o)]) t.weight = float(t.weight / sum);
  }
  return taps;
}

// Channels r, g, b premultiplied by coverage, then coverage.
std::vector<float> Resample(const std::vector<float>& src, int w, int h, int ow, int oh) {
  const auto tx = Taps(w, ow), ty = Taps(h, oh);
  std::vector<float> mid(size_t(ow) * h * 4, 0), out(size_t(ow) * oh * 4, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < ow; ++x)
      for (const Tap& t : tx[size_t(x)])
        for (int c = 0; c < 4; ++c)
          mid[(size_t(y) * ow + x) * 4 + c] += t.weight * src[(size_t(y) * w + t.index) * 4 + c];
  for (int y = 0; y < oh; ++y)
    for (const Tap& t : ty[size_t(y)])
      for (int x = 0; x < ow; ++x)
        for (int c = 0; c < 4; ++c)
          out[(size_t(y) * ow + x) * 4 + c] += t.weight * mid[(size_t(t.index) * ow + x) * 4 + c];
  return out;
}

// The palette's channel levels: red 0x1F + 64k, green and blue 0x1F + 32k.
int Level(float v, int step, int levels) {
  return std::clamp(int(std::lround((v - 31) / step)), 0, levels - 1);
}

struct Choice {
  int r, g, b;  // levels
};
int Value(int level, int step) { return level * step + 31; }
int IndexOf(const Choice& c) { return c.r << 6 | c.g << 3 | c.b; }

// The palette colour nearest to (r, g, b) whose index is not avoid.
Choice Nearest(float r, float g, float b, int avoid) {
  Choice best{Level(r, 64, 4), Level(g, 32, 8), Level(b, 32, 8)};
  if (IndexOf(best) != avoid) return best;
  float bestError = 1e30f;
  Choice found = best;
  for (int dr = -1; dr <= 1; ++dr)
    for (int dg = -1; dg <= 1; ++dg)
      for (int db = -1; db <= 1; ++db) {
        const Choice c{best.r + dr, best.g + dg, best.b + db};
        if (c.r < 0 || c.r > 3 || c.g < 0 || c.g > 7 || c.b < 0 || c.b > 7 || IndexOf(c) == avoid)
          continue;
        const float er = r - Value(c.r, 64), eg = g - Value(c.g, 32), eb = b - Value(c.b, 32);
        const float e = er * er + eg * eg + eb * eb;
        if (e < bestError) {
          bestError = e;
          found = c;
        }
      }
  return found;
}

}  // namespace

int NearestTextureSide(int side) {
  int best = 16;
  for (int s = 16; s <= 128; s *= 2)
    if (std::abs(std::log2(double(side) / s)) < std::abs(std::log2(double(side) / best))) best = s;
  return best;
}

bool ParseTextureSize(const std::string& text, int& width, int& height, std::string& error) {
  const size_t x = text.find('x');
  if (x == std::string::npos || !ParseInt(text.substr(0, x), 1, 65535, width) ||
      !ParseInt(text.substr(x + 1), 1, 65535, height)) {
    error = "--size wants WIDTHxHEIGHT, for example 64x128; got \"" + text + "\"";
    return false;
  }
  return CheckTextureSize(width, height, error);
}

bool CheckTextureSize(int width, int height, std::string& error) {
  if (!IsPowerOfTwo(width) || width < 16 || width > 128) {
    error = "texture width " + std::to_string(width) + ": the engine takes 16, 32, 64 or 128";
    return false;
  }
  if (!IsPowerOfTwo(height)) {
    error = "texture height " + std::to_string(height) + ": the engine takes powers of two";
    return false;
  }
  if (TgaLoadHeapBytes(width, height) > kTextureHeapLimit) {
    error = "a " + std::to_string(width) + "x" + std::to_string(height) + " texture needs " +
            std::to_string(TgaLoadHeapBytes(width, height)) +
            " bytes of heap to load, more than the " + std::to_string(kTextureHeapLimit) +
            " bytes the 618,496-byte heap leaves beside a render context";
    return false;
  }
  return true;
}

bool ParseKeyColour(const std::string& text, uint8_t key[3], std::string& error) {
  size_t at = 0;
  for (int c = 0; c < 3; ++c) {
    const size_t comma = c < 2 ? text.find(',', at) : text.size();
    int v = 0;
    if (comma == std::string::npos || !ParseInt(text.substr(at, comma - at), 0, 255, v)) {
      error = "--key wants R,G,B with each 0..255, for example 255,0,255; got \"" + text + "\"";
      return false;
    }
    key[c] = uint8_t(v);
    at = comma + 1;
  }
  return true;
}

bool ConvertPicture(const RgbaImage& in, const PictureOptions& o, TexturePicture& out,
                    std::string& error) {
  if (in.width <= 0 || in.height <= 0 || in.rgba.size() != size_t(in.width) * in.height * 4) {
    error = "empty picture";
    return false;
  }
  const int w = o.width ? o.width : NearestTextureSide(in.width);
  const int h = o.height ? o.height : NearestTextureSide(in.height);
  if (!CheckTextureSize(w, h, error)) return false;

  // Keyed texels (the key colour, or mostly transparent ones when a key is
  // given) carry no colour into their neighbours.
  std::vector<float> src(size_t(in.width) * in.height * 4);
  for (size_t i = 0; i < size_t(in.width) * in.height; ++i) {
    const uint8_t* p = &in.rgba[i * 4];
    const bool keyed = o.hasKey && ((p[0] == o.key[0] && p[1] == o.key[1] && p[2] == o.key[2]) ||
                                    p[3] < 128);
    const float cover = keyed ? 0.f : 1.f;
    for (int c = 0; c < 3; ++c) src[i * 4 + size_t(c)] = p[c] * cover;
    src[i * 4 + 3] = cover;
  }
  const std::vector<float> img = Resample(src, in.width, in.height, w, h);

  out = TexturePicture{};
  out.width = w;
  out.height = h;
  out.rgb.assign(size_t(w) * h * 3, 0);
  const int avoid = o.hasKey ? ColourIndex(o.key[0], o.key[1], o.key[2]) : -1;
  out.keyIndex = avoid;
  std::vector<float> colour(size_t(w) * h * 3, 0);
  std::vector<uint8_t> keyed(size_t(w) * h, 0);
  for (size_t i = 0; i < size_t(w) * h; ++i) {
    const float cover = img[i * 4 + 3];
    keyed[i] = o.hasKey && cover < 0.5f;
    for (int c = 0; c < 3; ++c)
      colour[i * 3 + size_t(c)] = cover > 1e-6f ? std::clamp(img[i * 4 + size_t(c)] / cover, 0.f, 255.f) : 0.f;
  }

  // Floyd-Steinberg error diffusion, serpentine, toward the palette colours
  // (each bin's colour, which the engine's top-bits mapping gives back).
  for (int y = 0; y < h; ++y) {
    const bool reverse = y % 2 == 1;
    for (int k = 0; k < w; ++k) {
      const int x = reverse ? w - 1 - k : k;
      const size_t i = size_t(y) * w + x;
      uint8_t* d = &out.rgb[i * 3];
      if (keyed[i]) {
        d[0] = o.key[0], d[1] = o.key[1], d[2] = o.key[2];
        ++out.keyedTexels;
        continue;
      }
      const float* c = &colour[i * 3];
      if (!o.dither) {
        // As it is, unless the engine would take it for the key.
        if (ColourIndex(int(c[0]), int(c[1]), int(c[2])) != avoid) {
          for (int ch = 0; ch < 3; ++ch) d[ch] = uint8_t(std::lround(c[ch]));
          if (ColourIndex(d[0], d[1], d[2]) != avoid) continue;
        }
      }
      const Choice q = Nearest(c[0], c[1], c[2], avoid);
      d[0] = uint8_t(Value(q.r, 64));
      d[1] = uint8_t(Value(q.g, 32));
      d[2] = uint8_t(Value(q.b, 32));
      if (!o.dither) continue;
      const float err[3] = {c[0] - d[0], c[1] - d[1], c[2] - d[2]};
      const int dx = reverse ? -1 : 1;
      auto spread = [&](int sx, int sy, float share) {
        if (sx < 0 || sx >= w || sy >= h) return;
        const size_t j = size_t(sy) * w + sx;
        if (keyed[j]) return;
        for (int ch = 0; ch < 3; ++ch)
          colour[j * 3 + size_t(ch)] = std::clamp(colour[j * 3 + size_t(ch)] + err[ch] * share, 0.f, 255.f);
      };
      spread(x + dx, y, 7 / 16.f);
      spread(x - dx, y + 1, 3 / 16.f);
      spread(x, y + 1, 5 / 16.f);
      spread(x + dx, y + 1, 1 / 16.f);
    }
  }
  return true;
}

bool PreviewTexture(const TexturePicture& p, std::vector<uint8_t>& rgb,
                    std::vector<uint8_t>& indices, std::string& error) {
  int w = 0, h = 0;
  if (!EngineTgaView(EncodeTga24(p.width, p.height, p.rgb), w, h, indices, rgb, error)) return false;
  if (p.keyIndex >= 0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const size_t i = size_t(y) * w + x;
        if (indices[i] != p.keyIndex) continue;
        const uint8_t grey = ((x / 4 + y / 4) % 2) ? 0x90 : 0x60;
        rgb[i * 3] = rgb[i * 3 + 1] = rgb[i * 3 + 2] = grey;
      }
  }
  return true;
}
