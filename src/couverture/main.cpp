// couverture: liaison's link budget for many points, and coverage maps.
#include <iostream>
#include <string>
#include <vector>

#include "console/command_line.h"
#include "coverage/terrain_models.h"
#include "couverture/carte_command.h"
#include "couverture/command_options.h"
#include "couverture/itm_command.h"
#include "couverture/lot_command.h"
#include "couverture/points_command.h"
#include "couverture/profil.h"
#include "couverture/serve_command.h"

namespace liaison {

namespace {

const char* const kHelp =
    "usage : couverture COMMANDE ...\n"
    "Le bilan de liaison, calcule comme liaison le calcule, pour de nombreux points\n"
    "et en cartes de couverture.\n"
    "\n"
    "Commandes :\n"
    "  points ANTENNES [MOBILES]     le bilan de chaque mobile et de chaque antenne, en CSV\n"
    "  carte ANTENNES -o CARTE.svg   la carte de couverture des antennes\n"
    "  profil ANTENNES -o P.svg      le profil d'un trajet sur le terrain d'un MNT\n"
    "  serve ANTENNES                la page de planification, servie sur 127.0.0.1\n"
    "  itm --pfl PROFIL ...          l'affaiblissement du modele ITM sur un profil de terrain\n"
    "  lot preparer ANTENNES ...     la carte en tuiles, ici ou sur un ordonnanceur (Slurm)\n"
    "\n"
    "ANTENNES : une antenne par ligne, les dix reponses que liaison demande, dans son\n"
    "ordre : x y z azimut tilt frequence puissance perte fichier numero. Le fichier de\n"
    "diagrammes est nomme par rapport au dossier d'ANTENNES, tel quel s'il existe,\n"
    "sinon avec \".txt\" ajoute. Les lignes vides et celles qui commencent par # sont\n"
    "ignorees. Champs d'une ligne : separes par ';' s'il y en a un (virgule decimale\n"
    "permise) ; sinon par ',' si une virgule est suivie d'un blanc ou si la ligne\n"
    "n'a aucun blanc (point decimal) ; sinon par des blancs (virgule decimale permise).\n"
    "Un onzieme champ eteinte : l'antenne garde son numero mais ne calcule rien.\n"
    "'couverture COMMANDE --help' decrit une commande.\n"
    "Statut : 0 si tout va bien, 1 si une entree est fausse, 2 si l'appel est faux.\n";

int run(const std::string& command, const std::vector<std::string>& args) {
  if (command == "points") return wantsHelp(args) ? (writePointsHelp(), 0) : pointsCommand(args);
  if (command == "carte") return wantsHelp(args) ? (writeMapHelp(), 0) : carteCommand(args);
  if (command == "serve") return wantsHelp(args) ? (writeServeHelp(), 0) : serveCommand(args);
  if (command == "profil")
    return wantsHelp(args) ? (std::cout << profileHelp(), 0) : profilCommand(args, std::cout, std::cerr);
  if (command == "itm") return itmCommand(args);
  if (command == "lot") return wantsHelp(args) ? (writeLotHelp(), 0) : lotCommand(args);
  // Not in the help: the models and their ranges, that the documentation's test reads.
  if (command == "--modeles") return std::cout << modelListing(), 0;
  return usage("commande inconnue : " + command, kHelp);
}

}  // namespace

}  // namespace liaison

int main(int argc, char** argv) { return liaison::runTool("couverture", liaison::kHelp, argc, argv, liaison::run); }
