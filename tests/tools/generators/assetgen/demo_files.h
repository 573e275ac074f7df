// What each demo opens, and how: the pictures with the key colour the demo
// makes transparent, and per slot the meshes with the vertex and face formats,
// scale and weld it asks for and the counts it relies on.
#pragma once
#include <cstdint>
#include <vector>

struct DemoPicture {
  const char* name;
  int slot;        // first slot that opens it
  bool flipRows;   // the sprite demos turn the image top row first
  int key;         // colour index drawn transparent, -1 none
};

inline const DemoPicture kDemoPictures[] = {
    // The sprite demo draws the bird opaque (draw mode 0): a whole framed
    // tile, no key colour cut out of it.
    {"Tga24/Bird.tga", 2, true, -1},     {"Tga24/Heart.tga", 2, true, 199},
    {"Tga24/Frog.tga", 2, true, 199},    {"Tga24/Glass.tga", 2, true, 199},
    {"Tga24/Ghostk.tga", 2, true, 199},  {"Tga24/People0.tga", 3, true, 0},
    {"Tga24/People1.tga", 3, true, 0},   {"Tga24/People2.tga", 3, true, 0},
    {"Tga24/People3.tga", 3, true, 0},   {"Tga24/People4.tga", 3, true, 0},
    {"Tga24/Tree0.tga", 3, true, 0},     {"Tga24/FrogW.tga", 5, false, -1},
    {"Tga24/Wood.tga", 7, false, -1},    {"Tga24/Gnd1.tga", 7, false, -1},
    {"Tga24/Gnd2.tga", 7, false, -1},    {"Tga24/Glass1.tga", 7, false, -1},
    {"Tga24/Lin.tga", 7, false, -1},     {"Tga24/Water.tga", 7, false, -1},
    // Mesh textures drawn colour-keyed (texel 0 transparent).
    {"Tga24/Feuil2.tga", 14, false, 0},  {"Tga24/Fence.tga", 12, false, 0},
};

struct DemoMesh {
  const char* name;
  int32_t vertexFormat, faceFormat, scale, weld;
  int32_t vertices;  // after loading (and welding); -1: any
  int32_t faces;     // at least this many faces after loading
  std::vector<const char*> textures;  // list order the demo relies on
};

struct DemoSlot {
  int slot;
  int32_t fov;
  int32_t listCapacity;
  int32_t sortBuffer;
  std::vector<DemoMesh> meshes;
};

inline const std::vector<DemoSlot> kDemoSlots = {
    {9, 70, 2, 0,
     {{"Mesh/Sph180.msh", 0, 3, 200, 0, -1, 180, {"Tga24/Planet.tga"}},
      {"Mesh/Sph80.msh", 1, 2, 60, 0, 42, 80, {"Tga24/Planet.tga", "Tga24/Sun.tga"}}}},
    {10, 70, 1, 0, {{"Mesh/TKnot2000.msh", 1, 2, 320, 0, 1000, 2000, {"Tga24/Knot.tga"}}}},
    {11, 70, 6, 0,
     {{"Mesh/Spindle.msh", 1, 2, 200, 1, 22, 40,
       {"Tga24/Top0.tga", "Tga24/Top1.tga", "Tga24/Top2.tga", "Tga24/Top3.tga", "Tga24/Top4.tga",
        "Tga24/Top5.tga"}}}},
    // Textures 0..4: walls, blended two-sided glass twice, keyed fence, roof.
    {12, 60, 5, 128,
     {{"Mesh/Home0.msh", 1, 2, 300, 1, 88, 100,
       {"Tga24/Brick.tga", "Tga24/Window.tga", "Tga24/Stained.tga", "Tga24/Fence.tga",
        "Tga24/Roof.tga"}}}},
    // Texture 1 is drawn blended and two-sided: the glass.
    {13, 60, 3, 128,
     {{"Mesh/Car0.msh", 1, 2, 160, 1, -1, 100,
       {"Tga24/CarBody.tga", "Tga24/CarGlass.tga", "Tga24/CarWheel.tga"}}}},
    {14, 60, 3, 0,
     {{"Mesh/Tree.msh", 1, 2, 255, 1, -1, 12, {"Tga24/Bark.tga", "Tga24/Feuil2.tga"}},
      {"Mesh/Land.msh", 1, 2, 255, 1, 441, 800,
       {"Tga24/Bark.tga", "Tga24/Feuil2.tga", "Tga24/Grass.tga"}}}},
};
