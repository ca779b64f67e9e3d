// An output file that appears whole or not at all: written under a
// temporary name beside its final one, renamed over it once every byte is
// written, removed on any failure.
#pragma once

#include <fstream>
#include <string>

namespace liaison {

class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();  // removes the temporary file unless commit succeeded
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  std::ostream& stream() { return stream_; }
  const std::string& path() const { return path_; }

  // Closes the temporary file and renames it to the path.  False, with
  // nothing left behind, when a write, the close or the rename failed.
  bool commit();

 private:
  std::string path_;
  std::string temporary_;
  std::ofstream stream_;
  bool committed_ = false;
};

}  // namespace liaison
