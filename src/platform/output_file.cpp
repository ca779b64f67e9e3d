#include "platform/output_file.h"

#include <atomic>
#include <cstdio>
#include <utility>

#include "platform/system.h"

namespace liaison {

namespace {

// Distinct names for the outputs of one process, and of processes that
// write beside the same file at once.
std::string temporaryName(const std::string& path) {
  static std::atomic<unsigned> serial{0};
  return path + ".tmp-" + std::to_string(processId()) + "-" + std::to_string(serial++);
}

}  // namespace

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), temporary_(temporaryName(path_)),
      stream_(temporary_, std::ios::binary | std::ios::trunc) {}

OutputFile::~OutputFile() {
  if (!committed_) {
    stream_.close();
    std::remove(temporary_.c_str());
  }
}

bool OutputFile::commit() {
  stream_.close();
  if (!stream_ || std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    std::remove(temporary_.c_str());
    return false;
  }
  committed_ = true;
  return true;
}

}  // namespace liaison
