// Inputs for the content tool tests, made in code: models written as OBJ,
// PLY and glTF text, pictures written as PNG, and a way to run the tools.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace fixtures {

struct Sphere {
  std::vector<float> positions;  // x, y, z
  std::vector<float> uvs;        // u, v
  std::vector<uint32_t> faces;   // a, b, c, counter-clockwise seen from outside
};
// A UV sphere of radius 1 with a seam at u = 0/1: slices x (2 x stacks - 2) faces.
Sphere MakeSphere(int stacks, int slices);

// Writes an OBJ (with a material library naming texture when not empty).
void WriteObj(const std::string& path, const Sphere& s, const std::string& texture);
// An ASCII PLY, with per-vertex colours when rgb is not null.
void WritePly(const std::string& path, const Sphere& s, const uint8_t* rgb);
// A glTF 2 file whose buffer is embedded as base64; its material names image.
void WriteGltf(const std::string& path, const Sphere& s, const std::string& image);

std::string Base64(const std::vector<uint8_t>& data);
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);

struct RunResult {
  int exitCode = -1;     // -1 when it did not exit normally (a signal)
  std::string out, err;
};
// Runs a program with these arguments, without a shell.
RunResult RunTool(const std::string& program, const std::vector<std::string>& args);

// A fresh, empty folder for one test.
std::string TempDir(const std::string& name);

// A test with a fresh, empty folder of its own (named after the test),
// removed when the test ends.
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string dir_;
};

}  // namespace fixtures
