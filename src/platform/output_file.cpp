#include "platform/output_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/system.h"
#include "platform/temporary_files.h"

namespace liaison {

namespace {

// Distinct names for the outputs of one process, and of processes that
// write beside the same file at once.
std::string temporaryName(const std::string& path) {
  static std::atomic<unsigned> serial{0};
  return path + ".tmp-" + std::to_string(processId()) + "-" + std::to_string(serial++);
}

// What the path names: nothing there yet and a regular file can be
// replaced.
std::filesystem::file_type named(const std::string& path) {
  std::error_code error;
  return std::filesystem::status(path, error).type();
}

}  // namespace

OutputFile::Buffer::int_type OutputFile::Buffer::overflow(int_type c) {
  errno = 0;
  const int_type result = std::filebuf::overflow(c);
  if (traits_type::eq_int_type(result, traits_type::eof()) && error == 0) error = errno;
  return result;
}

std::streamsize OutputFile::Buffer::xsputn(const char* text, std::streamsize n) {
  errno = 0;
  const std::streamsize written = std::filebuf::xsputn(text, n);
  if (written < n && error == 0) error = errno;
  return written;
}

int OutputFile::Buffer::sync() {
  errno = 0;
  const int result = std::filebuf::sync();
  if (result != 0 && error == 0) error = errno;
  return result;
}

void OutputFile::fail(int error) {
  if (error_ == 0) error_ = error;
}

std::string OutputFile::reason() const {
  if (irregular_) return "fichier ordinaire attendu";
  const int error = buffer_.error != 0 ? buffer_.error : error_;
  if (error != 0) return std::strerror(error);
  // A failure the system gave no number for is still a failure to write.
  if (!opened_ || stream_.fail()) return std::strerror(EIO);
  return "";
}

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), temporary_(temporaryName(path_)), slot_(holdTemporary(temporary_)) {
  // A name past the registry's bounds: reason() says the write failed.
  if (slot_ < 0) return;
  const std::filesystem::file_type type = named(path_);
  if (type == std::filesystem::file_type::directory) {
    fail(EISDIR);
    return;
  }
  if (type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::regular) {
    irregular_ = true;
    return;
  }
  errno = 0;
  buffer_.open(temporary_, std::ios::binary | std::ios::out | std::ios::trunc);
  opened_ = buffer_.is_open();
  if (!opened_) {
    fail(errno);
    stream_.setstate(std::ios::badbit);
  }
}

OutputFile::~OutputFile() {
  discard();
  releaseTemporary(slot_);
}

void OutputFile::discard() {
  if (committed_) return;
  buffer_.close();
  if (opened_) std::remove(temporary_.c_str());
  opened_ = false;
}

bool OutputFile::finish() {
  if (!opened_) return false;
  errno = 0;
  if (!buffer_.close()) {
    fail(errno);
    stream_.setstate(std::ios::failbit);
  }
  return !stream_.fail();
}

bool OutputFile::publish() {
  if (!opened_) {
    discard();
    return false;
  }
  errno = 0;
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    fail(errno);
    discard();
    return false;
  }
  committed_ = true;
  return true;
}

bool OutputFile::commit() {
  if (!finish()) {
    discard();
    return false;
  }
  return publish();
}

CommitFailure commitTogether(const std::vector<OutputFile*>& files) {
  CommitFailure result;
  for (OutputFile* file : files)
    if (!result.failed && !file->finish()) result.failed = file;
  for (OutputFile* file : files) {
    if (!result.failed && !file->publish())
      result.failed = file;
    else if (!result.failed)
      result.replaced.push_back(file);
  }
  if (result.failed)
    for (OutputFile* file : files) file->discard();
  return result;
}

}  // namespace liaison
