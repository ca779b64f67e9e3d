#include "couverture/serve_command.h"

namespace liaison {

const char* const kServeHelp =
    "usage : couverture serve ANTENNES [options]\n"
    "La page de planification dans le navigateur : les antennes d'ANTENNES et la\n"
    "carte des options de carte, recalculees a chaque demande de la page. Une ligne\n"
    "sur la sortie standard donne son adresse ; Ctrl-C l'arrete.\n"
    "\n"
    "  --port N           le port (8080 par defaut ; 0 en prend un libre)\n"
    "  --adresse A        l'adresse d'ecoute (127.0.0.1 par defaut : cette machine\n"
    "                     seule)\n"
    "  --zone XMIN,XMAX,YMIN,YMAX, --pas KM, --z KM, --gain DB, --perte DB,\n"
    "  --seuil DBM, --fils N, --modele NOM, --arriere NOM et les parametres ITM :\n"
    "                     comme carte (la page peut changer zone, pas, seuil, z,\n"
    "                     gain, perte, modele, arriere et parametres ITM a chaque\n"
    "                     demande ; deygout et itm seulement avec --terrain)\n"
    "Le repere est fixe au depart (--origine, ou la premiere antenne) : la page\n"
    "donne ses sites dans les coordonnees d'ANTENNES.\n";

}  // namespace liaison
