#include "platform/output_plan.h"

#include <filesystem>

#include "console/guillemets.h"
#include "platform/file_identity.h"

namespace liaison {

namespace {

// Where a name leads: the file when there is one, else the folder it
// would be made in and the name it would take there.
struct Place {
  std::optional<FileIdentity> file;
  std::optional<FileIdentity> folder;
  std::string name;
};

Place place(const std::string& path) {
  Place p;
  p.file = fileIdentity(path);
  if (p.file) return p;
  const std::filesystem::path given(path);
  const std::filesystem::path parent = given.parent_path();
  p.folder = fileIdentity(parent.empty() ? std::string(".") : parent.string());
  p.name = given.filename().string();
  return p;
}

// The folder the file of a name is in, where its temporary is written too.
std::optional<FileIdentity> folderOf(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return fileIdentity(parent.empty() ? std::string(".") : parent.string());
}

bool same(const Place& a, const Place& b) {
  if (a.file || b.file) return a.file && b.file && *a.file == *b.file;
  return a.folder && b.folder && *a.folder == *b.folder && a.name == b.name;
}

}  // namespace

std::optional<std::string> OutputPlan::clash() const {
  std::vector<Place> inputs;
  for (const std::string& path : inputs_) inputs.push_back(place(path));
  std::vector<std::optional<FileIdentity>> folders;
  for (const Output& folder : folders_) folders.push_back(fileIdentity(folder.path));
  std::vector<Place> outputs;
  for (const Output& output : outputs_) {
    const Place here = place(output.path);
    const std::string named = output.option + " " + guillemets(output.path);
    for (std::size_t i = 0; i < inputs.size(); ++i)
      if (same(here, inputs[i]))
        return named + " : c'est le fichier lu " + guillemets(inputs_[i]) + ", rien n'est ecrit";
    const std::optional<FileIdentity> folder = folderOf(output.path);
    for (std::size_t i = 0; i < folders.size(); ++i)
      if (folder && folders[i] && *folder == *folders[i])
        return named + " : dans le dossier de " + folders_[i].option + " " +
               guillemets(folders_[i].path) + ", dont chaque fichier est lu, rien n'est ecrit";
    for (std::size_t i = 0; i < outputs.size(); ++i)
      if (same(here, outputs[i]))
        return named + " : meme fichier que " + outputs_[i].option + " " +
               guillemets(outputs_[i].path) + ", rien n'est ecrit";
    outputs.push_back(here);
  }
  return std::nullopt;
}

}  // namespace liaison
