// Feeds the fuzzer's bytes to the web server's request handling with no socket: Beast's
// parser with the server's limits, the header checks and the router, scans and catalogue
// uploads included. Nothing may crash, and no input may earn a 500.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "web/raw_request.hpp"
#include "web/web_app.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  marivolt::web::WebConfig config;
  config.maxupload = 1 << 16;
  config.jobs = 1;
  // A small queue, so that uploads are parsed, queued and refused in turn.
  config.joblimits.waiting = 2;
  marivolt::web::WebApp app(config);
  std::vector<unsigned> statuses;
  const std::string answer = marivolt::web::answerbytes(
      app, std::string_view(reinterpret_cast<const char*>(data), size), &statuses);
  for (unsigned status : statuses)
    if (status < 200 || status >= 500) std::abort();
  if (statuses.empty() != answer.empty()) std::abort();
  if (!answer.empty() && answer.compare(0, 7, "HTTP/1.") != 0) std::abort();
  app.stop();
  return 0;
}
