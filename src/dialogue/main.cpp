// liaison: the received power of a radio link, computed from the console.
#include <iostream>

#include "console/console.h"
#include "dialogue/session.h"
#include "platform/system.h"

namespace {

void reportLostOutput() {
  std::cerr << "Erreur d'ecriture sur la sortie standard : texte perdu.\n";
}

}  // namespace

int main() {
  liaison::prepareStandardStreams();
  std::ios::sync_with_stdio(false);
  liaison::Console console(std::cin, std::cout, liaison::standardInputIsTerminal(),
                           liaison::standardOutputIsTerminal());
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
