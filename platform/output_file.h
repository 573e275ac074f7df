// Files the programs write, written so that a failure is never silent and a
// half-written file never replaces a good one.
//
// A regular file (or one that does not exist yet) is written under a
// temporary name in the same folder, flushed to disk and renamed over the
// target only when every write succeeded; an abandoned or failed file leaves
// the old one as it was. Anything else that already exists under the name (a
// terminal, /dev/null, /dev/full, a pipe) is written in place, since it
// cannot be replaced; its writes are checked all the same.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

namespace platform {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // abandons a file that was not committed

  // Starts writing `path`. false (and error()) when it cannot be created.
  bool Open(const std::string& path);
  bool IsOpen() const { return stream_ != nullptr; }

  // The stream to write to (fprintf, libpng); checked at Commit.
  FILE* stream() const { return stream_; }
  // Writes size bytes; false on a short write (remembered for Commit).
  bool Write(const void* data, size_t size);

  // Flushes, syncs, closes and renames into place. false (and error()) when
  // any write or step failed; the target is then left as it was.
  bool Commit();
  // Closes and removes the temporary file; the target is left as it was.
  void Abandon();

  // "cannot write PATH: REASON" for the first failure.
  const std::string& error() const { return error_; }
  const std::string& path() const { return path_; }

 private:
  bool Fail(const std::string& reason);

  FILE* stream_ = nullptr;
  std::string path_;
  std::string temporary_;  // empty when written in place
  std::string error_;
  bool failed_ = false;
};

// The whole of a file in one call. false + "cannot write PATH: REASON".
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error);

}  // namespace platform
