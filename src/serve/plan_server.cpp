#include "serve/plan_server.h"

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <thread>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "serve/answer_encoding.h"
#include "serve/answer_headers.h"
#include "serve/connection.h"
#include "serve/connection_stream.h"
#include "serve/door.h"
#include "serve/page_files.h"

namespace liaison {

namespace {

constexpr const char* kJson = "application/json";
// The command line of carte that writes a downloaded map file.
constexpr const char* kCommandHeader = "X-Commande";
// The tab of the page a request comes from (letters, digits and '-', at
// most 64): a newer map or download of a tab cancels its older one only.
constexpr const char* kPageHeader = "X-Page";
constexpr std::size_t kMostPageIdChars = 64;

// 421 Misdirected Request: the name the client used is not this server's.
constexpr int kMisdirected = 421;
constexpr int kReplaced = 409;
// An answer to a request given up (its client gone, or the server stopping).
constexpr int kUnavailable = 503;

// Requests answered at once; more wait their turn (the door holds the
// idle and slow connections, so each of these has a whole header). Maps
// queue in the engine, whose rows use every thread of the machine.
constexpr std::size_t kWorkers = 32;
// On a stop, how long the requests at work have to end (each looks at its
// cancel flag at least once a row) before listen returns anyway: a stop
// ends within a second whatever a request does.
constexpr auto kStopGrace = std::chrono::milliseconds(500);
constexpr auto kStopLook = std::chrono::milliseconds(10);

// The connection the calling worker answers.
thread_local Connection* current = nullptr;

bool wildcardAddress(const std::string& address) { return address == "0.0.0.0" || address == "::"; }

// The Host values that name this server: on a wildcard address, the
// loopback names and each address of the machine.
std::set<std::string> hostsOf(const std::string& address, int port) {
  const std::string p = ":" + std::to_string(port);
  std::set<std::string> hosts{hostName(address) + p};
  if (address == "localhost" || address == "127.0.0.1" || address == "::1" ||
      wildcardAddress(address))
    hosts.insert({"127.0.0.1" + p, "localhost" + p, "[::1]" + p});
  ifaddrs* interfaces = nullptr;
  if (!wildcardAddress(address) || getifaddrs(&interfaces) != 0) return hosts;
  for (const ifaddrs* i = interfaces; i; i = i->ifa_next) {
    if (!i->ifa_addr) continue;
    char text[INET6_ADDRSTRLEN] = {};
    if (i->ifa_addr->sa_family == AF_INET)
      inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr, text,
                sizeof text);
    else if (i->ifa_addr->sa_family == AF_INET6)
      inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(i->ifa_addr)->sin6_addr, text,
                sizeof text);
    if (text[0]) hosts.insert(hostName(text) + p);
  }
  freeifaddrs(interfaces);
  return hosts;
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

bool validPageId(const std::string& id) {
  if (id.size() > kMostPageIdChars) return false;
  for (const char c : id)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
  return true;
}

// A body, compressed when the client takes it and it pays.
void setBody(httplib::Response& response, const std::string& bytes, const std::string& type) {
  const Encoding encoding =
      current ? acceptedEncoding(current->acceptEncoding) : Encoding::Identity;
  std::string coded;
  if (worthCompressing(type, bytes.size())) {
    response.set_header("Vary", "Accept-Encoding");
    if (encoding != Encoding::Identity && encode(bytes, encoding, coded)) {
      response.set_header("Content-Encoding", encodingName(encoding));
      response.set_content(coded, type);
      return;
    }
  }
  response.set_content(bytes, type);
}

// httplib's server, with one request of a connection answered over a
// stream of the door's.
class Http : public httplib::Server {
 public:
  void answer(httplib::Stream& stream, const std::function<void(httplib::Request&)>& setup) {
    bool closed = false;
    process_request(stream, true, closed, setup);
  }
};

}  // namespace

bool loopbackAddress(const std::string& address) {
  in_addr v4{};
  return address == "localhost" || address == "::1" ||
         (inet_pton(AF_INET, address.c_str(), &v4) == 1 &&
          (ntohl(v4.s_addr) >> 24) == 127);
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
  ~Impl() {
    if (workers) workers->shutdown();
  }
  Planner planner;
  Http http;
  Door door{kMostBodyBytes};
  // After the door, which they use.
  std::unique_ptr<httplib::ThreadPool> workers;
  std::set<std::string> hosts;
  // The running map and download of each page.
  std::mutex pages;
  std::map<std::string, Connection*> latestMap, latestDownload;

  // The Host, Origin and page guards, and the headers and bodies of
  // every answer, before and after the routes.
  void guards();
  void routes();
  void serve(const std::shared_ptr<Connection>& connection);
  void answer(httplib::Response& response, const PlanAnswer& answer) {
    response.status = answer.status;
    if (answer.fileName.empty()) {
      setBody(response, answer.json, kJson);
      return;
    }
    response.set_header("Content-Disposition", "attachment; filename=\"" + answer.fileName + "\"");
    if (!answer.command.empty()) response.set_header(kCommandHeader, answer.command);
    setBody(response, answer.json, answer.contentType);
  }
  using Run = std::function<PlanAnswer(const std::string& body, const std::atomic<bool>& cancel)>;
  // A run that a newer one of its page cancels.
  PlanAnswer latestOfPage(std::map<std::string, Connection*>& latest, const std::string& page,
                          const std::string& replaced, const std::string& body, const Run& run);
  // POST path: its body read, bounded whatever the way it is sent.
  void post(const std::string& path,
            std::function<PlanAnswer(const httplib::Request&, const std::string& body)> answering);
};

PlanAnswer PlanServer::Impl::latestOfPage(std::map<std::string, Connection*>& latest,
                                          const std::string& page, const std::string& replaced,
                                          const std::string& body, const Run& run) {
  Connection alone(-1, {});
  Connection& mine = current ? *current : alone;
  if (!page.empty()) {
    std::lock_guard<std::mutex> lock(pages);
    const auto [older, fresh] = latest.try_emplace(page, &mine);
    if (!fresh) {
      older->second->superseded.store(true);
      older->second->cancel.store(true);
      older->second = &mine;
    }
  }
  PlanAnswer made = mine.cancel.load() ? PlanAnswer{} : run(body, mine.cancel);
  if (!page.empty()) {
    std::lock_guard<std::mutex> lock(pages);
    const auto it = latest.find(page);
    if (it != latest.end() && it->second == &mine) latest.erase(it);
  }
  if (mine.superseded.load()) return {kReplaced, errorJson(replaced)};
  if (mine.cancel.load()) return {kUnavailable, errorJson("demande abandonnee")};
  return made;
}

void PlanServer::Impl::post(
    const std::string& path,
    std::function<PlanAnswer(const httplib::Request&, const std::string& body)> answering) {
  http.Post(exactPath(path), [this, answering](const httplib::Request& request,
                                               httplib::Response& response,
                                               const httplib::ContentReader& reader) {
    std::string body;
    bool over = false;
    // A chunked body is counted as it comes: httplib bounds only a length.
    const bool whole = reader([&](const char* data, std::size_t size) {
      if (size > kMostBodyBytes - body.size()) return !(over = true);
      body.append(data, size);
      return true;
    });
    if (over) return answer(response, {413, errorJson("requete trop grande (1 Mio au plus)")});
    if (!whole) return answer(response, {400, errorJson("corps de la requete incomplet")});
    answer(response, answering(request, body));
  });
}

void PlanServer::Impl::serve(const std::shared_ptr<Connection>& connection) {
  if (!door.stopping().load()) {
    current = connection.get();
    ConnectionStream stream(*connection, door.stopping());
    try {
      http.answer(stream, [&](httplib::Request& request) {
        // The server compresses its answers itself, where and as fast as it
        // pays: httplib, seeing no Accept-Encoding, never does on top.
        connection->acceptEncoding = request.get_header_value("Accept-Encoding");
        request.headers.erase("Accept-Encoding");
      });
    } catch (...) {
      // Out of memory while reading or writing: this connection only ends.
    }
    current = nullptr;
  }
  door.finished(connection);
}

void PlanServer::Impl::guards() {
  http.set_payload_max_length(kMostBodyBytes);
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
      if (!validPageId(request.get_header_value(kPageHeader))) {
        answer(response, {400, errorJson("en-tete X-Page invalide (lettres, chiffres et -, 64 au plus)")});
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
  // A fault's own words stay in the server.
  http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    response.status = 500;
    response.set_content(errorJson("erreur interne du serveur"), kJson);
  });
  http.set_post_routing_handler([](const httplib::Request&, httplib::Response& response) {
    for (const AnswerHeader& header : kAnswerHeaders)
      if (!response.has_header(header.name)) response.set_header(header.name, header.value);
  });
}

void PlanServer::Impl::routes() {
  guards();
  // Each file of the page at its one path; any other path is a 404.
  for (const PageFile& file : pageFiles())
    http.Get(exactPath(file.path), [file](const httplib::Request&, httplib::Response& response) {
      // A page rebuilt into a newer couverture is fetched again.
      response.set_header("Cache-Control", "no-cache");
      response.set_header("Content-Security-Policy", kPagePolicy);
      setBody(response, std::string(file.bytes), std::string(file.type));
    });
  http.Get("/api/etat", [this](const httplib::Request&, httplib::Response& response) {
    setBody(response, planner.state(), kJson);
  });
  post("/api/carte", [this](const httplib::Request& request, const std::string& body) {
    return latestOfPage(latestMap, request.get_header_value(kPageHeader),
                        "carte remplacee par une demande plus recente", body, planner.map);
  });
  post("/api/cellule", [this](const httplib::Request&, const std::string& body) {
    return planner.cell(body);
  });
  post("/api/position", [this](const httplib::Request&, const std::string& body) {
    return planner.position(body);
  });
  post("/api/telecharger", [this](const httplib::Request& request, const std::string& body) {
    return latestOfPage(latestDownload, request.get_header_value(kPageHeader),
                        "telechargement remplace par une demande plus recente", body,
                        planner.download);
  });
  // Any other POST: refused without its body read.
  http.Post(".*", [this](const httplib::Request&, httplib::Response& response,
                         const httplib::ContentReader&) {
    answer(response, {404, errorJson("adresse inconnue")});
  });
}

PlanServer::PlanServer(Planner planner) : impl_(std::make_unique<Impl>()) {
  impl_->planner = std::move(planner);
  impl_->routes();
}

PlanServer::~PlanServer() = default;

bool PlanServer::bind(const std::string& address, int port, std::string& reason) {
  int bound = 0;
  if (!impl_->door.bind(address, port, bound, reason)) return false;
  port_ = bound;
  impl_->hosts = hostsOf(address, bound);
  return true;
}

void PlanServer::listen() {
  impl_->workers = std::make_unique<httplib::ThreadPool>(kWorkers);
  impl_->door.run([this](const std::shared_ptr<Connection>& connection) {
    impl_->workers->enqueue([this, connection] { impl_->serve(connection); });
  });
  const auto end = std::chrono::steady_clock::now() + kStopGrace;
  while (impl_->door.working() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(kStopLook);
  // A request still at work is left to the destructor, which waits for it
  // (a signal's stop ends the process before).
  if (impl_->door.working()) return;
  impl_->workers->shutdown();
  impl_->workers.reset();
}

void PlanServer::stop() { impl_->door.stop(); }

}  // namespace liaison
