// The asset generator's pictures as TGA files (pictures.h). Host tool: the
// standard library and tools/lib/files.
#include "tools/generators/assetgen/pictures.h"

#include "tools/lib/files/image_files.h"

namespace assetgen {

// Takes the size from the canvas and the indices from ToIndices. The default -2 stands for "use
// reduce.key", so Bird, with key 199, gets transparent index 199.
Picture Finish(const std::string& name, const Canvas& canvas, const Reduce& reduce,
               int transparent) {
  Picture p;
  p.name = name;
  p.width = canvas.width();
  p.height = canvas.height();
  p.indices = ToIndices(canvas, reduce);
  p.transparent = transparent == -2 ? reduce.key : transparent;
  return p;
}

std::vector<Picture> MakePictures() {
  std::vector<Picture> out;
  AddSprites(out);
  AddTextures(out);
  AddModelSkins(out);
  return out;
}

std::vector<OutputFile> MakeAllFiles() {
  std::vector<OutputFile> files;
  // The encoder gets no transparent index; that value stays in the Picture, where the contact
  // sheet reads it.
  for (const Picture& p : MakePictures())
    files.push_back({p.name, EncodePaletteTga(p.width, p.height, p.indices)});
  // Meshes follow the pictures, moved out of the temporary list instead of copied.
  for (OutputFile& m : MakeMeshes()) files.push_back(std::move(m));
  return files;
}

}  // namespace assetgen
