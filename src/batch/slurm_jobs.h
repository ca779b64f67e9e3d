// couverture lot slurm: a lot as Slurm's jobs, DOSSIER/lot.sbatch (a job
// array, one task a missing tile, each running couverture lot tuile) and
// DOSSIER/assembler.sbatch (the assembly, after every task succeeded),
// submitted with sbatch as words, never through a shell.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "batch/lot_plan.h"

namespace liaison {

struct SlurmOptions {
  std::string couverture;            // this program, absolute
  std::string partition;             // none when empty
  unsigned simultaneous = 0;         // tasks at once at most; 0 no bound
  std::vector<std::string> sbatch;   // more of sbatch's options, as words
  bool writeOnly = false;            // --ecrire: written, not submitted
};

// sbatch's options typed as one text, split at blanks; nothing, with the
// reason, for a quote, a backslash or another character a shell would
// read otherwise, which are not taken apart here.
std::optional<std::vector<std::string>> sbatchWords(const std::string& text,
                                                    std::string& problem);

// The two jobs written, then submitted unless writeOnly, their ids on
// out; 0, or 1 with the reason on err.
int submitLot(const std::string& folder, const LotPlan& plan, const SlurmOptions& options,
              std::ostream& out, std::ostream& err);

}  // namespace liaison
