// The contact sheet of the asset generator's pictures (sheet.h). Host tool:
// the standard library and the platform's PNG writer.
#include "tools/generators/assetgen/sheet.h"

#include "platform/files/png_file.h"


#include <algorithm>
#include <cctype>
#include <cstdio>

#include "tools/generators/assetgen/canvas.h"

namespace assetgen {

namespace {

// 3 x 5 capitals, digits, '.', '/' for the labels.
const char* Glyph(char ch) {
  // Each string holds 15 cells, three per row from the top, and Text reads cell row * 3 + col, so
  // row 2, column 1 is character 7.
  static const char* const kLetters[26] = {
      "010101111101101", "110101110101110", "011100100100011", "110101101101110",
      "111100110100111", "111100110100100", "011100101101011", "101101111101101",
      "111010010010111", "001001001101010", "101101110101101", "100100100100111",
      "101111111101101", "110101101101101", "111101101101111", "110101110100100",
      "010101101110011", "110101110101101", "011100010001110", "111010010010010",
      "101101101101111", "101101101101010", "101101111111101", "101101010101101",
      "101101010010010", "111001010100111"};
  static const char* const kDigits[10] = {
      "010101101101010", "010110010010111", "110001010100111", "110001010001110",
      "101101111001001", "111100110001110", "011100111101111", "111001010010010",
      "111101111101111", "111101111001110"};
  // The cast keeps bytes above 127 from reaching toupper as negative values, which is undefined.
  // Lower-case letters share the capitals' glyphs.
  const int c = std::toupper(static_cast<unsigned char>(ch));
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c >= '0' && c <= '9') return kDigits[c - '0'];
  if (c == '.') return "000000000000010";
  if (c == '/') return "001001010100100";
  // Other characters come out blank but still take up their 8 pixels in Text.
  return "000000000000000";
}

struct Sheet {
  int width, height;
  std::vector<uint8_t> rgb;
  // Drops anything outside the sheet, so callers need no clipping of their own.
  void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
    p[0] = r, p[1] = g, p[2] = b;
  }
  // Each lit cell becomes a 2 x 2 block (k % 2 across, k / 2 down), so a glyph is 6 x 10 pixels
  // and the step of 8 leaves a 2-pixel gap.
  void Text(int x, int y, const std::string& s) {
    for (char ch : s) {
      const char* g = Glyph(ch);
      for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
          if (g[row * 3 + col] == '1')
            for (int k = 0; k < 4; ++k) Put(x + col * 2 + k % 2, y + row * 2 + k / 2, 230, 230, 230);
      x += 8;
    }
  }
};

constexpr int kScale = 2, kGap = 10, kLabel = 14, kSheetWidth = 1280;

}  // namespace


bool WriteContactSheet(const std::vector<Picture>& pictures, const std::string& path,
                       std::string& error) {
  // Shelf layout: left to right, a new row when the next picture does not fit.
  struct Place { int x, y; };
  std::vector<Place> places;
  int x = kGap, y = kGap, rowHeight = 0;
  for (const Picture& p : pictures) {
    // A place is as wide as the wider of picture and label. The 6 is the length of "Tga24/", which
    // the label omits: Heart.tga needs 9 * 8 = 72 pixels, more than its picture's 64.
    const int w = std::max(p.width * kScale, 8 * int(p.name.size() - 6)), h = p.height * kScale + kLabel;
    // y must move down by the finished row's height before rowHeight is cleared for the new row.
    if (x + w + kGap > kSheetWidth) x = kGap, y += rowHeight + kGap, rowHeight = 0;
    places.push_back({x, y});
    x += w + kGap;
    rowHeight = std::max(rowHeight, h);
  }
  // The height is known only once all pictures are placed, hence a layout pass first and a drawing
  // pass after it.
  Sheet sheet{kSheetWidth, y + rowHeight + kGap, {}};
  sheet.rgb.assign(size_t(sheet.width) * sheet.height * 3, 48);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    const Place at = places[i];
    // Without a slash, find gives npos and npos + 1 wraps to 0, so the whole name is shown.
    sheet.Text(at.x, at.y, p.name.substr(p.name.find('/') + 1));
    for (int py = 0; py < p.height * kScale; ++py) {
      for (int px = 0; px < p.width * kScale; ++px) {
        // Integer division repeats each texel kScale times both ways: px 0 and 1 both read column
        // 0.
        const uint8_t index = p.indices[size_t(py / kScale) * p.width + px / kScale];
        const int sx = at.x + px, sy = at.y + kLabel + py;
        if (index == p.transparent) {
          // Checker squares are 8 sheet pixels wide, which is 4 texels at this scale.
          const uint8_t v = ((px / 8 + py / 8) & 1) ? 150 : 110;
          sheet.Put(sx, sy, v, v, v);
          continue;
        }
        const Colour c = PaletteColour(index);
        sheet.Put(sx, sy, uint8_t(c.r), uint8_t(c.g), uint8_t(c.b));
      }
    }
  }
  return platform::WritePng8(path, sheet.rgb.data(), sheet.width, sheet.height, 3, error);
}

}  // namespace assetgen
