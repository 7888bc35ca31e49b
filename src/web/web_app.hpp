// What `marivolt serve` answers, without the sockets: the page, the field table, scans and
// catalogue jobs, behind the checks a local web app needs (the Host it may be reached by, no
// state change from another site, limits, security headers). The server feeds it requests as
// Beast parses them; the fuzz target feeds it raw bytes.
#pragma once

#include <boost/beast/http.hpp>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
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
  std::string host = "127.0.0.1";       // the address bound, as given (an IP literal)
  std::vector<std::string> allowhosts;  // more names the Host header may give
  std::uint64_t maxupload = 64 * kMiB;  // largest request body, bytes
  int jobs = 1;                         // threads of a catalogue job
  int maxsamples = kDefaultServeSamples;  // most draws of one scan request
  JobLimits joblimits{};
};

class WebApp {
 public:
  explicit WebApp(WebConfig config);

  // The refusal a request earns by its header alone (foreign Host, unknown path, wrong
  // method, cross-site, body too large or of the wrong type), before its body is read.
  std::optional<Response> precheck(const http::request_header<>& header) const;
  // The response to a whole request; never throws for anything a client can send.
  Response handle(const Request& request);
  // A response for a request that could not be read (431, 413, 400, 408), with the headers
  // every response carries.
  Response failure(unsigned status, const std::string& problem, unsigned version = 11) const;

  // From now on every request is 503 and every job cancelled.
  void stop();
  bool stopping() const { return stopping_.load(); }

  const WebConfig& config() const { return config_; }

 private:
  Response route(const Request& request);

  WebConfig config_;
  bool checkhost_;
  std::atomic<bool> stopping_{false};
  JobQueue jobs_;
};

}  // namespace marivolt::web
