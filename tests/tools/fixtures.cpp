#include "tests/tools/fixtures.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace fixtures {

Sphere MakeSphere(int stacks, int slices) {
  Sphere s;
  const double pi = 3.14159265358979323846;
  for (int i = 0; i <= stacks; ++i) {
    const double th = pi * i / stacks;
    for (int j = 0; j <= slices; ++j) {
      const double ph = 2 * pi * j / slices;
      s.positions.insert(s.positions.end(), {float(std::sin(th) * std::cos(ph)), float(std::cos(th)),
                                             float(-std::sin(th) * std::sin(ph))});
      s.uvs.insert(s.uvs.end(), {float(double(j) / slices), float(1 - double(i) / stacks)});
    }
  }
  auto at = [&](int i, int j) { return uint32_t(i * (slices + 1) + j); };
  for (int i = 0; i < stacks; ++i)
    for (int j = 0; j < slices; ++j) {
      if (i != 0) s.faces.insert(s.faces.end(), {at(i, j), at(i + 1, j), at(i, j + 1)});
      if (i != stacks - 1) s.faces.insert(s.faces.end(), {at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
    }
  return s;
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteObj(const std::string& path, const Sphere& s, const std::string& texture) {
  std::ostringstream o;
  if (!texture.empty()) {
    const std::string mtl = std::filesystem::path(path).replace_extension(".mtl").string();
    WriteText(mtl, "newmtl skin\nKd 1 1 1\nmap_Kd " + texture + "\n");
    o << "mtllib " << std::filesystem::path(mtl).filename().string() << "\nusemtl skin\n";
  }
  for (size_t i = 0; i < s.positions.size(); i += 3)
    o << "v " << s.positions[i] << " " << s.positions[i + 1] << " " << s.positions[i + 2] << "\n";
  for (size_t i = 0; i < s.uvs.size(); i += 2) o << "vt " << s.uvs[i] << " " << s.uvs[i + 1] << "\n";
  for (size_t f = 0; f < s.faces.size(); f += 3) {
    o << "f";
    for (int k = 0; k < 3; ++k) o << " " << s.faces[f + k] + 1 << "/" << s.faces[f + k] + 1;
    o << "\n";
  }
  WriteText(path, o.str());
}

void WritePly(const std::string& path, const Sphere& s, const uint8_t* rgb) {
  std::ostringstream o;
  o << "ply\nformat ascii 1.0\nelement vertex " << s.positions.size() / 3
    << "\nproperty float x\nproperty float y\nproperty float z\n";
  if (rgb) o << "property uchar red\nproperty uchar green\nproperty uchar blue\n";
  o << "element face " << s.faces.size() / 3 << "\nproperty list uchar int vertex_indices\nend_header\n";
  for (size_t i = 0; i < s.positions.size(); i += 3) {
    o << s.positions[i] << " " << s.positions[i + 1] << " " << s.positions[i + 2];
    if (rgb) o << " " << int(rgb[0]) << " " << int(rgb[1]) << " " << int(rgb[2]);
    o << "\n";
  }
  for (size_t f = 0; f < s.faces.size(); f += 3)
    o << "3 " << s.faces[f] << " " << s.faces[f + 1] << " " << s.faces[f + 2] << "\n";
  WriteText(path, o.str());
}

std::string Base64(const std::vector<uint8_t>& data) {
  static const char* kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    uint32_t v = uint32_t(data[i]) << 16;
    if (i + 1 < data.size()) v |= uint32_t(data[i + 1]) << 8;
    if (i + 2 < data.size()) v |= data[i + 2];
    out += kDigits[v >> 18 & 63];
    out += kDigits[v >> 12 & 63];
    out += i + 1 < data.size() ? kDigits[v >> 6 & 63] : '=';
    out += i + 2 < data.size() ? kDigits[v & 63] : '=';
  }
  return out;
}

namespace {

template <typename T>
void Append(std::vector<uint8_t>& b, const std::vector<T>& v) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(v.data());
  b.insert(b.end(), p, p + v.size() * sizeof(T));
  while (b.size() % 4) b.push_back(0);
}

}  // namespace

void WriteGltf(const std::string& path, const Sphere& s, const std::string& image) {
  std::vector<uint8_t> buffer;
  Append(buffer, s.positions);
  const size_t uvAt = buffer.size();
  std::vector<float> uvs = s.uvs;  // glTF puts v = 0 at the top of the image
  for (size_t i = 1; i < uvs.size(); i += 2) uvs[i] = 1 - uvs[i];
  Append(buffer, uvs);
  const size_t indexAt = buffer.size();
  Append(buffer, s.faces);
  const size_t v = s.positions.size() / 3;
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (size_t i = 0; i < s.positions.size(); ++i)
    lo[i % 3] = std::min(lo[i % 3], s.positions[i]), hi[i % 3] = std::max(hi[i % 3], s.positions[i]);
  std::ostringstream o;
  o << "{\"asset\":{\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"nodes\":[0]}],"
    << "\"nodes\":[{\"mesh\":0}],\"meshes\":[{\"primitives\":[{\"attributes\":{\"POSITION\":0,"
    << "\"TEXCOORD_0\":1},\"indices\":2,\"material\":0}]}],"
    << "\"materials\":[{\"pbrMetallicRoughness\":{\"baseColorTexture\":{\"index\":0}}}],"
    << "\"textures\":[{\"source\":0}],\"images\":[{\"uri\":\"" << image << "\"}],"
    << "\"buffers\":[{\"byteLength\":" << buffer.size()
    << ",\"uri\":\"data:application/octet-stream;base64," << Base64(buffer) << "\"}],"
    << "\"bufferViews\":[{\"buffer\":0,\"byteOffset\":0,\"byteLength\":" << v * 12 << "},"
    << "{\"buffer\":0,\"byteOffset\":" << uvAt << ",\"byteLength\":" << v * 8 << "},"
    << "{\"buffer\":0,\"byteOffset\":" << indexAt << ",\"byteLength\":" << s.faces.size() * 4 << "}],"
    << "\"accessors\":[{\"bufferView\":0,\"componentType\":5126,\"count\":" << v
    << ",\"type\":\"VEC3\",\"min\":[" << lo[0] << "," << lo[1] << "," << lo[2] << "],\"max\":["
    << hi[0] << "," << hi[1] << "," << hi[2] << "]},"
    << "{\"bufferView\":1,\"componentType\":5126,\"count\":" << v << ",\"type\":\"VEC2\"},"
    << "{\"bufferView\":2,\"componentType\":5125,\"count\":" << s.faces.size()
    << ",\"type\":\"SCALAR\"}]}";
  WriteText(path, o.str());
}

RunResult RunTool(const std::string& program, const std::vector<std::string>& args) {
  RunResult r;
  char outName[] = "/tmp/content_out_XXXXXX", errName[] = "/tmp/content_err_XXXXXX";
  const int outFd = mkstemp(outName), errFd = mkstemp(errName);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  std::vector<std::string> all{program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int status = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0 &&
      waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    r.exitCode = WEXITSTATUS(status);
  posix_spawn_file_actions_destroy(&actions);
  close(outFd);
  close(errFd);
  r.out = ReadText(outName);
  r.err = ReadText(errName);
  std::remove(outName);
  std::remove(errName);
  return r;
}

std::string TempDir(const std::string& name) {
  const std::filesystem::path p = std::filesystem::temp_directory_path() /
                                  ("content_test_" + std::to_string(getpid()) + "_" + name);
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p.string();
}

void TempFolderTest::SetUp() {
  dir_ = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
}

void TempFolderTest::TearDown() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace fixtures
