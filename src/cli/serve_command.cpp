#include "cli/serve_command.hpp"

#include <oneapi/tbb/info.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <boost/asio/ip/address.hpp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "cli/options.hpp"
#include "cli/unknown_option.hpp"
#include "marivolt/fields.hpp"
#include "render/text_wrap.hpp"
#include "rows/version.hpp"
#include "web/http_server.hpp"
#include "web/web_app.hpp"

extern char** environ;

namespace marivolt {

namespace {

// The page, with the star's parts (the field table's rules of one field each) in "{parts}".
constexpr const char* kPage =
    "The page: open the address printed on the first line of standard output. Fill in the "
    "star ({parts}): the summary with the ZAMS distance, the scan picture, the twenty steps "
    "and the downloads follow the form as you type. The address holds the star "
    "(/?ly=8.7&vmag=-1.42&type=A1), so it can be bookmarked or shared. A catalogue (CSV, as "
    "`marivolt batch` takes it) dropped on the page runs on the server's threads and gives "
    "its H-R diagram (point at a star to read it, click to model it), its stars, its row "
    "errors and the output rows.";

constexpr const char* kFooter =
    R"(API (JSON errors: {"error": {"field", "value", "problem", "message"}}):
  GET  /api/fields                 the field table (`marivolt fields --format json`)
  GET  /api/outputs                the output table (`marivolt fields --outputs --format json`)
  GET  /api/scan?FIELD=VALUE&...&format=json|csv|table|svg|report|draws|page
       (also POST, form or JSON body): the bytes `marivolt scan --FIELD VALUE --format F`
       writes; svg is its --plot picture, report its --report text, draws its
       --plot-draws picture (given an error field); layout=narrow draws svg and draws
       for a phone's width; download=1 adds a file name. format=page is what the page
       shows, in one JSON object: name, heading (the star's line), zams_note, verdict
       (at the nominal distance), status, notes, remarks (the table's lines after the
       steps), warnings [{code, message}], columns and steps (the table's cells),
       uncertainty, errorbars (the table's block, or null), svg and svg_narrow (the
       picture in both layouts), marks and marks_narrow ([{step, x, y}]: where each
       step is drawn in them)
  POST /api/batch                  a catalogue (text/csv body, or the `catalogue` part of a
                                   multipart/form-data upload): 202 {"job": ID, "rows": N,
                                   "notes": [...]} (batch's notes on the header's columns)
  GET  /api/jobs/ID                {"state", "done", "total", "errors"}
  GET  /api/jobs/ID/result?format=csv|json|svg   `marivolt batch --format F --quiet` (and
                                   --plot) for the catalogue; 409 until the job is done;
                                   gzip as it is kept, to a client that accepts it
  DELETE /api/jobs/ID              cancel a queued or running job, remove a finished one
Jobs run one at a time; 4 may wait (then 503 with Retry-After, before the upload is read).
Finished jobs are kept 30 minutes, at most 16, their results compressed within
--max-results: the oldest make room for newer ones and then answer 410 Gone.

Safety: the server answers only to a Host that names it (localhost, 127.0.0.1, [::1], the
bound address or an --allow-host name; off on a wildcard address without --allow-host),
refuses changes and scans with error bars sent from another site (Origin, Sec-Fetch-Site)
and writes nothing to disk. A request has 10 s for its headers and 30 s in all (then 408);
headers are limited to 16 KiB, catalogues to --max-upload, other bodies to --max-scan-body
(413 before more is read). Catalogue bytes held at once, uploads being read and catalogues
waiting or running, are limited to --max-inflight (past it, 503 with Retry-After before the
upload is read). Of 512 connections, the one idle the longest is closed for a new one.
With the defaults the server stays under 1 GiB of memory. Standard error logs one line
per request: method, path, status, milliseconds.

Exit status: 0 stopped by Ctrl-C (SIGINT) or SIGTERM, 1 the server could not start (the
port is in use), 2 usage error.

Example: marivolt serve --open)";

// "a distance, a magnitude and a temperature": what a star gives one of each.
std::string starparts() {
  std::vector<std::string> parts;
  for (const FieldRule& rule : field_rules())
    if (rule.kind == FieldRuleKind::exactly_one) parts.push_back("a " + std::string(rule.name));
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i)
    out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  return out;
}

std::string footer() {
  std::string page = kPage;
  page.replace(page.find("{parts}"), 7, starparts());
  return wrappedtext("", page, 90) + "\n" + kFooter;
}

void say(const std::string& text) {
  const std::string line = "marivolt serve: " + text + "\n";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
}

// Starts the user's browser on the address; the server does not wait for it.
void openbrowser(const std::string& url) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const char* args[] = {"xdg-open", url.c_str(), nullptr};
  pid_t pid = 0;
  const int error =
      posix_spawnp(&pid, "xdg-open", &actions, nullptr, const_cast<char* const*>(args), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    say("--open: cannot start xdg-open: " + std::string(std::strerror(error)) + "; open " + url +
        " yourself");
    return;
  }
  std::thread([pid] {
    int status = 0;
    ::waitpid(pid, &status, 0);
  }).detach();
}

}  // namespace

int runservecommand(int argc, char** argv) {
  std::string host = "127.0.0.1";
  int port = 8080;
  int jobs = static_cast<int>(tbb::info::default_concurrency());
  if (jobs < 1) jobs = 1;
  int maxupload = 64;
  int maxsamples = web::kDefaultServeSamples;
  const web::WebConfig defaults;
  std::uint64_t maxscanbody = defaults.maxscanbody;
  std::uint64_t maxinflight = defaults.maxinflight;
  std::uint64_t maxresults = defaults.joblimits.results;
  std::vector<std::string> allowhosts;
  bool open = false;

  CLI::App app("Serves the model as a page in the browser, on this machine.", "marivolt serve");
  addhelpflag(app, "serve");
  addoption(app, "serve", "--host", host);
  addoption(app, "serve", "--port", port)->check(CLI::Range(0, 65535).description(""));
  addoption(app, "serve", "--jobs", jobs)->check(CLI::Range(1, 1024).description(""));
  addoption(app, "serve", "--max-upload", maxupload)->check(CLI::Range(1, 4096).description(""));
  addoption(app, "serve", "--max-scan-body", maxscanbody)
      ->check(CLI::Range(std::uint64_t{1024}, std::uint64_t{16} << 20).description(""));
  addoption(app, "serve", "--max-inflight", maxinflight)
      ->check(CLI::Range(std::uint64_t{1} << 20, std::uint64_t{1} << 40).description(""));
  addoption(app, "serve", "--max-results", maxresults)
      ->check(CLI::Range(std::uint64_t{1} << 20, std::uint64_t{1} << 40).description(""));
  // As many draws as the samples field allows.
  const FieldBounds& draws = find_field("samples")->bounds;
  addoption(app, "serve", "--max-samples", maxsamples)
      ->check(
          CLI::Range(static_cast<int>(*draws.min), static_cast<int>(*draws.max)).description(""));
  addoption(app, "serve", "--allow-host", allowhosts);
  addflag(app, "serve", "--open", open);
  addversionflag(app, "serve", versiontext());
  app.footer(footer());
  if (const std::optional<int> status = parsecommandline(app, argc, argv, "serve")) return *status;

  if (host == "localhost") host = "127.0.0.1";
  if (host.size() > 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  boost::system::error_code ec;
  const auto address = boost::asio::ip::make_address(host, ec);
  if (ec) {
    say("--host " + host + ": not an IP address (such as 127.0.0.1, ::1 or 0.0.0.0)");
    return 2;
  }
  const std::uint64_t largest = static_cast<std::uint64_t>(maxupload) * web::kMiB;
  // Left to its default, the total makes room for one upload of the largest size.
  if (app.count("--max-inflight") == 0) maxinflight = std::max(maxinflight, largest);
  if (maxinflight < largest) {
    say("--max-inflight " + std::to_string(maxinflight) + ": less than --max-upload (" +
        std::to_string(largest) + " bytes): the largest upload could never be taken");
    return 2;
  }
  for (const std::string& name : allowhosts)
    if (name.empty() || name.find_first_of(" \t\r\n/:") != std::string::npos) {
      say("--allow-host " + name + ": not a host name");
      return 2;
    }

  // A closed standard output or standard error is not a reason to stop serving.
  std::signal(SIGPIPE, SIG_IGN);
  web::WebConfig config;
  config.host = host;
  config.allowhosts = allowhosts;
  config.maxupload = static_cast<std::uint64_t>(maxupload) * web::kMiB;
  config.maxscanbody = maxscanbody;
  config.maxinflight = maxinflight;
  config.joblimits.results = maxresults;
  config.jobs = jobs;
  config.maxsamples = maxsamples;
  web::WebApp webapp(config);
  std::optional<web::HttpServer> server;
  try {
    server.emplace(webapp, host, static_cast<unsigned short>(port), jobs);
  } catch (const std::system_error& e) {
    const std::string where =
        (address.is_v6() ? "[" + host + "]" : host) + ":" + std::to_string(port);
    if (e.code().value() == EADDRINUSE)
      say("--port " + std::to_string(port) + ": " + where +
          " is in use by another program; choose another port (--port 0: any free one)");
    else if (e.code().value() == EADDRNOTAVAIL)
      say("--host " + host + ": not an address of this machine");
    else
      say("cannot listen on " + where + ": " + e.code().message());
    return 1;
  }
  if (!address.is_loopback())
    say("warning: listening on " + host +
        ", not loopback: anyone who can reach this port can use the server");
  const std::string url = server->url() + "\n";
  std::fwrite(url.data(), 1, url.size(), stdout);
  std::fflush(stdout);
  if (open) openbrowser(server->url());
  server->run([](const std::string& line) {
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
  });
  webapp.stop();
  return 0;
}

}  // namespace marivolt
