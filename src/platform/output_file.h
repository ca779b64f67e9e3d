// An output file that appears whole or not at all: written under a
// temporary name beside its final one, renamed over it once every byte is
// written, removed on any failure and when a signal ends the run.
#pragma once

#include <fstream>
#include <streambuf>
#include <string>
#include <vector>

namespace liaison {

class OutputFile {
 public:
  // Opens the temporary file at once, so that an output that cannot be
  // written is known before any work is done.
  explicit OutputFile(std::string path);
  ~OutputFile();  // removes the temporary file unless it took its name
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False when the temporary file could not be made, or the path names
  // something that is not a regular file (a folder, a device): renaming
  // over it would fail at the end, or replace a device.
  bool opened() const { return opened_; }

  std::ostream& stream() { return stream_; }
  const std::string& path() const { return path_; }
  // The temporary file's name, for a library that writes the file itself
  // (GDAL): whatever it writes there is what finish and publish handle,
  // provided nothing goes through stream().
  const std::string& temporary() const { return temporary_; }

  // Closes the temporary file; false when a byte was not written.
  bool finish();
  // Renames the finished temporary file to the path; false, with the
  // temporary removed, when the rename fails.
  bool publish();
  // finish(), then publish(); false with nothing left behind.
  bool commit();
  // Closes and removes the temporary file, unless it took its name.
  void discard();

  // Why the file could not be made, written or renamed, as the system
  // says it (strerror of the first failure's errno: "No space left on
  // device", "Is a directory" for a folder), "fichier ordinaire attendu"
  // for a path that names something else (a device), "" when nothing
  // failed.
  std::string reason() const;

 private:
  // The file's buffer, which keeps the errno of its first failure: by the
  // time the stream is closed, later calls may have changed errno.
  class Buffer : public std::filebuf {
   public:
    int error = 0;

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize n) override;
    int sync() override;
  };
  void fail(int error);

  std::string path_;
  std::string temporary_;
  int slot_;  // in the registry of temporary files
  Buffer buffer_;
  std::ostream stream_{&buffer_};
  int error_ = 0;         // errno of the first failure outside the buffer
  bool irregular_ = false;  // the path names a folder, a device...
  bool opened_ = false;
  bool committed_ = false;
};

// The outputs of one run, each whole and none renamed before every one is
// complete; on a failure, the temporaries left are removed.  What was
// done when a file failed.
struct CommitFailure {
  const OutputFile* failed = nullptr;          // the first that failed; none when all took their names
  std::vector<const OutputFile*> replaced;     // those renamed before it
};
CommitFailure commitTogether(const std::vector<OutputFile*>& files);

}  // namespace liaison
