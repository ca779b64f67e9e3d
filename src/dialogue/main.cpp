// liaison: the received power of a radio link, computed from the console.
#include <csignal>
#include <iostream>

#include <unistd.h>

#include "console/console.h"
#include "dialogue/session.h"

namespace {

void reportLostOutput() {
  std::cerr << "Erreur d'ecriture sur la sortie standard : texte perdu.\n";
}

}  // namespace

int main() {
  // A closed pipe is an output error to report, not a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  liaison::Console console(std::cin, std::cout, isatty(STDIN_FILENO) == 1,
                           isatty(STDOUT_FILENO) == 1);
  try {
    const int status = liaison::runSession(console);
    console.flush();
    return status;
  } catch (const liaison::InputEnded&) {
    try {
      console.flush();
    } catch (const liaison::OutputFailed&) {
      reportLostOutput();
    }
    std::cerr << "Fin de l'entree standard : saisie interrompue.\n";
    return 1;
  } catch (const liaison::OutputFailed&) {
    reportLostOutput();
    return 1;
  }
}
