#include "batch/slurm_jobs.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <sstream>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "batch/lot_assembly.h"
#include "batch/lot_tile.h"
#include "batch/whole_file.h"

extern char** environ;

namespace liaison {

namespace {

// Characters that a shell would read as more than themselves; the text is
// split at blanks only, so they are refused rather than taken literally.
constexpr const char* kShellCharacters = "'\"\\`$;&|<>(){}*?[]~#!";

// The whole word, quoted for sh: inside single quotes, each quote closed,
// escaped and opened again.
std::string shellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The tiles' numbers as Slurm's array list: "0-3,5,7-9".
std::string arrayList(const std::vector<std::size_t>& tiles) {
  std::string list;
  for (std::size_t i = 0; i < tiles.size();) {
    std::size_t j = i;
    while (j + 1 < tiles.size() && tiles[j + 1] == tiles[j] + 1) ++j;
    if (!list.empty()) list += ',';
    list += std::to_string(tiles[i]);
    if (j > i) list += '-' + std::to_string(tiles[j]);
    i = j + 1;
  }
  return list;
}

std::string logsFolder(const std::string& folder) { return folder + "/journaux"; }

std::string tasksScript(const std::string& folder, const std::vector<std::size_t>& missing,
                        const SlurmOptions& options) {
  std::ostringstream text;
  text << "#!/bin/sh\n"
       << "# The lot of " << folder << ": one task a missing tile (couverture lot slurm).\n"
       << "#SBATCH --job-name=couverture-lot\n"
       << "#SBATCH --array=" << arrayList(missing);
  if (options.simultaneous > 0) text << '%' << options.simultaneous;
  text << "\n#SBATCH --output=" << logsFolder(folder) << "/tuile_%A_%a.log\n";
  if (!options.partition.empty()) text << "#SBATCH --partition=" << options.partition << '\n';
  text << "exec " << shellQuoted(options.couverture) << " lot tuile " << shellQuoted(folder)
       << " \"$SLURM_ARRAY_TASK_ID\"\n";
  return text.str();
}

std::string assemblyScript(const std::string& folder, const SlurmOptions& options) {
  std::ostringstream text;
  text << "#!/bin/sh\n"
       << "# The assembly of the lot of " << folder << ", once every task succeeded.\n"
       << "#SBATCH --job-name=couverture-assemblage\n"
       << "#SBATCH --output=" << logsFolder(folder) << "/assemblage_%j.log\n";
  if (!options.partition.empty()) text << "#SBATCH --partition=" << options.partition << '\n';
  text << "exec " << shellQuoted(options.couverture) << " lot assembler " << shellQuoted(folder)
       << " -o " << shellQuoted(folder + "/carte.tif") << '\n';
  return text.str();
}

// The program's standard output (its standard error left as it is) and
// its status; nothing, with the reason, when it cannot start.
std::optional<std::string> runProgram(const std::vector<std::string>& words, int& status,
                                      std::string& problem) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    problem = std::strerror(errno);
    return std::nullopt;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string output;
  if (spawned == 0) {
    char buffer[4096];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;)
      if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
      else if (errno != EINTR) break;
  }
  close(pipeEnds[0]);
  if (spawned != 0) {
    problem = std::strerror(spawned);
    return std::nullopt;
  }
  int waited = 0;
  while (waitpid(child, &waited, 0) < 0 && errno == EINTR) {
  }
  status = WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
  return output;
}

// sbatch --parsable's job id: its digits up to ';' or the line's end.
std::optional<std::string> submitted(const std::vector<std::string>& words, std::ostream& err) {
  int status = 0;
  std::string problem;
  const std::optional<std::string> output = runProgram(words, status, problem);
  if (!output) {
    err << "couverture: sbatch impossible a lancer : " << problem << '\n';
    return std::nullopt;
  }
  const std::string id = output->substr(0, output->find_first_of(";\n"));
  if (status != 0 || id.empty() || id.find_first_not_of("0123456789") != std::string::npos) {
    err << "couverture: sbatch a echoue (statut " << status << ") : " << *output << '\n';
    return std::nullopt;
  }
  return id;
}

std::vector<std::string> sbatchCall(const SlurmOptions& options, const std::string& dependency,
                                    const std::string& script) {
  std::vector<std::string> words{"sbatch", "--parsable"};
  if (!dependency.empty()) {
    words.push_back("--dependency=afterok:" + dependency);
    // The assembly leaves the queue when a task fails or is cancelled.
    words.push_back("--kill-on-invalid-dep=yes");
  }
  words.insert(words.end(), options.sbatch.begin(), options.sbatch.end());
  words.push_back(script);
  return words;
}

}  // namespace

std::optional<std::vector<std::string>> sbatchWords(const std::string& text,
                                                    std::string& problem) {
  const std::size_t bad = text.find_first_of(kShellCharacters);
  if (bad != std::string::npos) {
    problem = std::string("--sbatch : caractere ") + text[bad] +
              " refuse (les options sont coupees aux blancs, sans shell)";
    return std::nullopt;
  }
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

int submitLot(const std::string& folder, const LotPlan& plan, const SlurmOptions& options,
              std::ostream& out, std::ostream& err) {
  if (folder.find_first_of(std::string(kShellCharacters) + " \t\n%") != std::string::npos) {
    err << "couverture: " << folder << " : un dossier sans blancs ni caracteres speciaux attendu"
        << " (les lignes #SBATCH ne les citent pas)\n";
    return 1;
  }
  const std::string digest = planDigest(plan);
  std::vector<std::size_t> missing;
  for (std::size_t n = 0; n < plan.tiles.size(); ++n)
    if (!tileDone(folder, n, digest)) missing.push_back(n);
  std::error_code error;
  std::filesystem::create_directories(logsFolder(folder), error);
  const std::string tasks = folder + "/lot.sbatch", assembly = folder + "/assembler.sbatch";
  if ((!missing.empty() && !writeWholeFile(tasks, tasksScript(folder, missing, options), err)) ||
      !writeWholeFile(assembly, assemblyScript(folder, options), err))
    return 1;
  if (options.writeOnly) {
    out << (missing.empty() ? "" : tasks + "\n") << assembly << '\n';
    return 0;
  }
  std::string array;
  if (!missing.empty()) {
    const std::optional<std::string> id = submitted(sbatchCall(options, "", tasks), err);
    if (!id) return 1;
    array = *id;
    out << "Taches : " << array << " (" << missing.size()
        << (missing.size() == 1 ? " tuile)\n" : " tuiles)\n");
  }
  const std::optional<std::string> joined = submitted(sbatchCall(options, array, assembly), err);
  if (!joined) return 1;
  out << "Assemblage : " << *joined << '\n';
  return 0;
}

}  // namespace liaison
