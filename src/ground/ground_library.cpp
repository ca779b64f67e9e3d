#include "ground/ground_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "console/guillemets.h"
#include "ground/stamp.h"

namespace liaison {

namespace {

struct Opened {
  const GroundTable* table = nullptr;
  std::string problem;  // "FILE : reason" when table is null
};

// The loader's reason, without the path it starts with.
std::string loaderReason(const std::string& path) {
  const char* raw = dlerror();
  std::string reason = raw ? raw : "raison inconnue";
  if (reason.compare(0, path.size() + 2, path + ": ") == 0) reason.erase(0, path.size() + 2);
  return reason;
}

Opened openAt(const std::string& path) {
  const std::string what = path + " : bibliotheque du terrain ";
  // Never closed: the ground's objects and their code live as long as the run.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return {nullptr, what + "illisible (" + loaderReason(path) + ")"};
  void* entry = dlsym(handle, kGroundEntry);
  if (!entry) return {nullptr, what + "illisible (sans le point d'entree " + kGroundEntry + ")"};
  const char* stamp = nullptr;
  const GroundTable* table = reinterpret_cast<GroundEntry>(entry)(&stamp);
  if (!stamp || std::strcmp(stamp, LIAISON_GROUND_STAMP) != 0)
    return {nullptr, what + "d'une autre construction que le programme (" +
                         guillemets(stamp ? stamp : "") + ", " + guillemets(LIAISON_GROUND_STAMP) +
                         " attendu)"};
  return {table, ""};
}

// Beside the program, then in the installed folder from it; the first
// file there is the one opened.
Opened open() {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {nullptr, std::string(LIAISON_GROUND_LIBRARY) +
                                  " : bibliotheque du terrain introuvable (programme sans "
                                  "chemin : " + error.message() + ")"};
  const fs::path folder = program.parent_path();
  const fs::path beside = folder / LIAISON_GROUND_LIBRARY;
  const fs::path installed =
      (folder / LIAISON_GROUND_INSTALLED_DIR / LIAISON_GROUND_LIBRARY).lexically_normal();
  for (const fs::path& path : {beside, installed})
    if (fs::exists(path, error)) return openAt(path.string());
  return {nullptr, installed.string() + " : bibliotheque du terrain introuvable (ni la, ni a cote "
                                        "du programme : " + beside.string() + ")"};
}

const Opened& opened() {
  static const Opened library = open();
  return library;
}

}  // namespace

bool groundReady(const TerrainOptions& options, std::ostream& err) {
  if (!options.terrain() && !options.earth()) return true;
  if (!opened().table) err << "couverture: " << opened().problem << '\n';
  return opened().table != nullptr;
}

const GroundTable& groundTable() {
  if (!opened().table) {
    std::cerr << "couverture: " << opened().problem << '\n';
    std::exit(1);
  }
  return *opened().table;
}

}  // namespace liaison
