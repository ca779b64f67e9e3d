#include "serve/plan_server.h"

#include <mutex>
#include <set>
#include <string_view>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "serve/page_files.h"

namespace liaison {

namespace {

// The page runs only its own scripts and styles and reaches only this
// server; its pictures come as data: and blob: URLs.
constexpr const char* kPagePolicy = "default-src 'self'; img-src 'self' data: blob:";

constexpr const char* kJson = "application/json";
// The command line of carte that writes a downloaded map file.
constexpr const char* kCommandHeader = "X-Commande";

// 421 Misdirected Request: the name the client used is not this server's.
constexpr int kMisdirected = 421;

// The Host values that name this server.
std::set<std::string> hostsOf(const std::string& address, int port) {
  const std::string p = ":" + std::to_string(port);
  if (loopbackAddress(address)) return {"127.0.0.1" + p, "localhost" + p, "[::1]" + p};
  return {hostName(address) + p};
}

// httplib routes by regular expression: a path matched as itself only
// ("/planificateur.js", not "/planificateurXjs").
std::string exactPath(std::string_view path) {
  std::string pattern;
  for (const char c : path) {
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

}  // namespace

bool loopbackAddress(const std::string& address) {
  return address == "127.0.0.1" || address == "localhost" || address == "::1";
}

std::string hostName(const std::string& address) {
  return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

std::string errorJson(const std::string& message) {
  return nlohmann::json{{"erreur", message}}.dump();
}

std::string base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 3; ++k)
      group = (group << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    for (std::size_t k = 0; k < 4; ++k)
      text += k <= n ? kDigits[(group >> (18 - 6 * k)) & 63] : '=';
  }
  return text;
}

struct PlanServer::Impl {
  Planner planner;
  httplib::Server http;
  std::set<std::string> hosts;
  // One map at a time: a newer one cancels the one running.
  std::mutex mapping;
  std::mutex latestGuard;
  std::shared_ptr<std::atomic<bool>> latest;

  void routes();
  void answer(httplib::Response& response, const PlanAnswer& answer) {
    response.status = answer.status;
    if (answer.fileName.empty()) {
      response.set_content(answer.json, kJson);
      return;
    }
    response.set_header("Content-Disposition", "attachment; filename=\"" + answer.fileName + "\"");
    if (!answer.command.empty()) response.set_header(kCommandHeader, answer.command);
    response.set_content(answer.json, answer.contentType);
  }
  PlanAnswer newestMap(const std::string& body);
};

PlanAnswer PlanServer::Impl::newestMap(const std::string& body) {
  auto mine = std::make_shared<std::atomic<bool>>(false);
  {
    std::lock_guard<std::mutex> lock(latestGuard);
    if (latest) latest->store(true);
    latest = mine;
  }
  std::lock_guard<std::mutex> lock(mapping);
  const PlanAnswer superseded{409, errorJson("carte remplacee par une demande plus recente")};
  if (mine->load()) return superseded;
  PlanAnswer made = planner.map(body, *mine);
  if (mine->load()) return superseded;
  return made;
}

void PlanServer::Impl::routes() {
  http.set_payload_max_length(kMostBodyBytes);
  // A connection kept open would hold its worker past a stop: one request each.
  http.set_keep_alive_max_count(1);
  http.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
    if (!hosts.count(request.get_header_value("Host"))) {
      answer(response, {kMisdirected, errorJson("hote inconnu : ce serveur ne repond qu'a son adresse")});
      return httplib::Server::HandlerResponse::Handled;
    }
    if (request.method == "POST") {
      const std::string origin = request.get_header_value("Origin");
      if (!hosts.count(origin.rfind("http://", 0) == 0 ? origin.substr(7) : std::string())) {
        answer(response, {403, errorJson("origine refusee : seule la page de ce serveur peut le demander")});
        return httplib::Server::HandlerResponse::Handled;
      }
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // The statuses httplib sets itself (413, 404, ...), with a JSON body.
  http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (!response.body.empty()) return;
    const std::string message = response.status == 413
                                    ? "requete trop grande (1 Mio au plus)"
                                    : response.status == 404 ? "adresse inconnue" : "requete refusee";
    response.set_content(errorJson(message), kJson);
  });
  // Each file of the page at its one path; any other path is a 404.
  for (const PageFile& file : pageFiles())
    http.Get(exactPath(file.path), [file](const httplib::Request&, httplib::Response& response) {
      // A page rebuilt into a newer couverture is fetched again.
      response.set_header("Cache-Control", "no-cache");
      response.set_header("Content-Security-Policy", kPagePolicy);
      response.set_header("X-Content-Type-Options", "nosniff");
      response.set_content(file.bytes.data(), file.bytes.size(), std::string(file.type));
    });
  http.Get("/api/etat", [this](const httplib::Request&, httplib::Response& response) {
    response.set_content(planner.state(), kJson);
  });
  http.Post("/api/carte", [this](const httplib::Request& request, httplib::Response& response) {
    answer(response, newestMap(request.body));
  });
  http.Post("/api/cellule", [this](const httplib::Request& request, httplib::Response& response) {
    answer(response, planner.cell(request.body));
  });
  http.Post("/api/position", [this](const httplib::Request& request, httplib::Response& response) {
    answer(response, planner.position(request.body));
  });
  http.Post("/api/telecharger",
            [this](const httplib::Request& request, httplib::Response& response) {
              answer(response, planner.download(request.body));
            });
}

PlanServer::PlanServer(Planner planner) : impl_(std::make_unique<Impl>()) {
  impl_->planner = std::move(planner);
  impl_->routes();
}

PlanServer::~PlanServer() = default;

bool PlanServer::bind(const std::string& address, int port, std::string& reason) {
  const int bound = port == 0 ? impl_->http.bind_to_any_port(address)
                              : (impl_->http.bind_to_port(address, port) ? port : -1);
  if (bound < 0) {
    reason = "impossible d'ecouter sur " + address + ":" + std::to_string(port);
    return false;
  }
  port_ = bound;
  impl_->hosts = hostsOf(address, bound);
  return true;
}

void PlanServer::listen() { impl_->http.listen_after_bind(); }

void PlanServer::stop() { impl_->http.stop(); }

}  // namespace liaison
