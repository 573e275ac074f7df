// Files the programs write, written so that a failure is never silent and a
// half-written file never replaces a good one.
//
// A regular file (or one that does not exist yet) is written under a
// temporary name in the same folder, ".NAME.XXXXXX" (six letters or digits),
// flushed to disk and renamed over the target only when every write
// succeeded; an abandoned or failed file leaves the old one as it was. The
// temporary file is made and renamed relative to the folder opened when the
// write began, so a folder swapped for a link meanwhile cannot redirect it.
// Anything else that already exists under the name (a terminal, /dev/null,
// /dev/full, a pipe) is written in place by Open, since it cannot be
// replaced; its writes are checked all the same.
#pragma once
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/files/folder.h"

namespace platform {

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // abandons a file that was not committed

  // Starts writing `path`. false (and error()) when it cannot be created.
  bool Open(const std::string& path);
  // Starts writing the file `name` of the open folder `folder` (held by a
  // handle of its own; the caller may close theirs). Always under a
  // temporary name, whatever the name holds now: the rename replaces a link
  // or a device under the name, never writes through it. `path` names the
  // file in messages.
  bool OpenIn(const Folder& folder, const std::string& name, const std::string& path);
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
  void Begin(const std::string& path);
  bool StartTemporary(const std::string& name);

  FILE* stream_ = nullptr;
  std::string path_;
  Folder folder_;          // the target's folder while a temporary file is written
  std::string name_;       // the target's name in folder_
  std::string temporary_;  // the temporary file's name in folder_; empty when written in place
  std::string error_;
  bool failed_ = false;
};

// The whole of a file in one call. false + "cannot write PATH: REASON".
bool WriteWholeFile(const std::string& path, const void* data, size_t size, std::string& error);
// The same for the file `name` of the open folder `folder` (OutputFile::OpenIn).
bool WriteWholeFileIn(const Folder& folder, const std::string& name, const std::string& path,
                      const void* data, size_t size, std::string& error);

// Removes the temporary files of every OutputFile still being written. Safe
// in a signal handler (only unlink); for endings that cannot wind down (a
// second quit signal, a lost display).
void RemovePendingTemporaries();

// The file a name of OutputFile's temporary files stands for: ".NAME.XXXXXX"
// gives NAME; any other name gives "".
std::string TemporaryTarget(const std::string& entry);
// Removes what runs that were cut off left of OutputFile's temporary files in
// the open folder `folder`: the regular files whose name is a temporary name
// (TemporaryTarget) for a target that `ours` accepts. Nothing else is
// touched. Call it only while no other writer of those files can run. Returns
// how many were removed.
int SweepTemporaries(const Folder& folder, const std::function<bool(const std::string& target)>& ours);

}  // namespace platform
