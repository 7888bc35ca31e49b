// What `marivolt serve` answers, without the sockets: the page, the field table, scans and
// catalogue jobs, behind the checks a local web app needs (the Host it may be reached by, no
// state change or heavy work for another site, bounded bodies and bytes in flight, security
// headers). The server feeds it requests as Beast parses them; the fuzz target feeds it raw
// bytes.
#pragma once

#include <atomic>
#include <boost/beast/http.hpp>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "web/batch_jobs.hpp"
#include "web/scan_api.hpp"

namespace marivolt::web {

namespace http = boost::beast::http;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

inline constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
inline constexpr std::size_t kHeaderLimit = 16 * 1024;

struct WebConfig {
  std::string host = "127.0.0.1";         // the address bound, as given (an IP literal)
  std::vector<std::string> allowhosts;    // more names the Host header may give
  std::uint64_t maxupload = 64 * kMiB;    // largest catalogue upload, bytes
  std::uint64_t maxscanbody = 64 * 1024;  // largest body of any other request, bytes
  // Catalogue bytes held at once: uploads being read, and catalogues waiting or running.
  std::uint64_t maxinflight = 256 * kMiB;
  int jobs = 1;                           // threads of a catalogue job
  int maxsamples = kDefaultServeSamples;  // most draws of one scan request
  JobLimits joblimits{};
};

// What a request whose header passed the checks may hold while its body is read.
struct Admission {
  std::uint64_t bodylimit = 0;
  // A catalogue upload's share of --max-inflight, given back when the share is dropped (with
  // the catalogue, once its job has run). Null for other requests.
  std::shared_ptr<const void> hold;
  // The share was counted for a body of unknown length (chunked): room for the whole limit.
  bool reserve = false;
};

// A response as the server sends it: `response` whole, or its head followed by `stored` (a
// job's result) as it is held (Content-Encoding: gzip) or inflated on the way.
struct Reply {
  Reply() = default;
  Reply(Response r) : response(std::move(r)) {}  // NOLINT: a whole response is a reply
  Response response;
  std::shared_ptr<const GzipText> stored;
  bool gzip = false;
  bool head = false;  // HEAD: the head alone
};

class WebApp {
 public:
  explicit WebApp(WebConfig config);

  // The refusal a request earns by its header alone (foreign Host, unknown path, wrong
  // method, cross-site, body too large or of the wrong type), before its body is read.
  std::optional<Response> precheck(const http::request_header<>& header) const;
  // precheck, then the body's limit, and for a catalogue its share of the bytes in flight:
  // 503 with Retry-After when the share or a place in the job queue is not to be had.
  std::variant<Admission, Response> admit(const http::request_header<>& header);
  // The response to a whole request; never throws for anything a client can send. The body
  // may be moved out (a catalogue goes to its job with `hold`).
  Reply handle(Request& request, std::shared_ptr<const void> hold = nullptr);
  // Whether the request's work is more than a moment's (a scan with error bars, a catalogue's
  // first reading): the server runs it away from the threads that read the sockets.
  bool heavy(const Request& request) const;
  // A response for a request that could not be read (431, 413, 400, 408), with the headers
  // every response carries.
  Response failure(unsigned status, const std::string& problem, unsigned version = 11) const;

  // From now on every request is 503 and every job cancelled.
  void stop();
  bool stopping() const { return stopping_.load(); }

  const WebConfig& config() const { return config_; }

 private:
  Reply route(Request& request, std::shared_ptr<const void> hold);
  // 410 for a job dropped to make room, else 404.
  Response gone(unsigned version, const std::string& job);

  WebConfig config_;
  bool checkhost_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> inflight_{0};  // bytes counted against config_.maxinflight
  JobQueue jobs_;
};

}  // namespace marivolt::web
