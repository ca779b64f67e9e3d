// The files a run reads and those it will write, checked before anything
// is written: an output may be neither one of the inputs nor another
// output, whatever names lead to them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace liaison {

class OutputPlan {
 public:
  void reads(const std::string& path) { inputs_.push_back(path); }
  // A folder every file of which is read (option: "--terrain"): a file
  // written there would be read with them on the next run.
  void readsFolder(const std::string& path, const std::string& option) {
    folders_.push_back({path, option});
  }
  // option: how the command line named it ("-o", "--png").
  void writes(const std::string& path, const std::string& option) {
    outputs_.push_back({path, option});
  }

  // "OPTION PATH : ..." for the first output that is an input, lies in a
  // folder read whole, or is an earlier output; nothing when every output
  // is a file of its own.
  std::optional<std::string> clash() const;

 private:
  struct Output {
    std::string path;
    std::string option;
  };
  std::vector<std::string> inputs_;
  std::vector<Output> folders_;
  std::vector<Output> outputs_;
};

}  // namespace liaison
