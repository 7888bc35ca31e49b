#include "web/web_app.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string_view>

#include "io/ascii_case.hpp"
#include "marivolt/fields.hpp"
#include "rows/error_options.hpp"
#include "web/fields_api.hpp"
#include "web/multipart.hpp"
#include "web/page_assets.hpp"
#include "web/scan_api.hpp"

namespace marivolt::web {

namespace {

using std::string_view;

string_view sv(boost::beast::string_view s) {
  return {s.data(), s.size()};
}

enum class Route { none, page, script, style, fields, outputs, scan, batch, job, jobresult };

struct Target {
  Route route = Route::none;
  string_view path;
  string_view query;
  std::string job;  // the job's id for the job routes
};

Target parsetarget(string_view target) {
  Target t;
  const std::size_t q = target.find('?');
  t.path = target.substr(0, q);
  if (q != string_view::npos) t.query = target.substr(q + 1);
  const string_view p = t.path;
  if (p == "/")
    t.route = Route::page;
  else if (p == "/app.js")
    t.route = Route::script;
  else if (p == "/style.css")
    t.route = Route::style;
  else if (p == "/api/fields")
    t.route = Route::fields;
  else if (p == "/api/outputs")
    t.route = Route::outputs;
  else if (p == "/api/scan")
    t.route = Route::scan;
  else if (p == "/api/batch")
    t.route = Route::batch;
  else if (p.starts_with("/api/jobs/")) {
    string_view rest = p.substr(10);
    const bool result = rest.ends_with("/result");
    if (result) rest.remove_suffix(7);
    const bool idlike = !rest.empty() && rest.size() <= 32 &&
                        rest.find_first_not_of("0123456789abcdef") == string_view::npos;
    if (idlike) {
      t.route = result ? Route::jobresult : Route::job;
      t.job = std::string(rest);
    }
  }
  return t;
}

// The methods each path takes, for the check and the Allow header.
const char* allowed(Route route) {
  switch (route) {
    case Route::scan:
      return "GET, HEAD, POST";
    case Route::batch:
      return "POST";
    case Route::job:
      return "GET, HEAD, DELETE";
    default:
      return "GET, HEAD";
  }
}

bool allows(Route route, http::verb method) {
  const bool get = method == http::verb::get || method == http::verb::head;
  switch (route) {
    case Route::scan:
      return get || method == http::verb::post;
    case Route::batch:
      return method == http::verb::post;
    case Route::job:
      return get || method == http::verb::delete_;
    default:
      return get;
  }
}

// The media type of a Content-Type value, lower case, without its parameters.
std::string mediatype(string_view value) {
  const std::size_t semi = value.find(';');
  string_view type = value.substr(0, semi);
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.remove_suffix(1);
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.remove_prefix(1);
  return asciilower(type);
}

// The name part of a Host header value: "localhost:8080" -> "localhost", "[::1]:80" -> "[::1]".
// Nothing when the port is not a number.
std::optional<std::string> hostname(string_view host) {
  string_view name = host, port;
  if (host.starts_with('[')) {
    const std::size_t close = host.find(']');
    if (close == string_view::npos) return std::nullopt;
    name = host.substr(0, close + 1);
    port = host.substr(close + 1);
  } else {
    const std::size_t colon = host.find(':');
    name = host.substr(0, colon);
    if (colon != string_view::npos) port = host.substr(colon);
  }
  if (!port.empty()) {
    if (port.size() < 2 || port.size() > 6 ||
        port.substr(1).find_first_not_of("0123456789") != string_view::npos)
      return std::nullopt;
  }
  return asciilower(name);
}

bool iswildcard(const std::string& host) {
  return host == "0.0.0.0" || host == "::" || host == "[::]";
}

std::string safefilename(string_view name, string_view fallback) {
  std::string out;
  for (char c : name)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.')
      out += c;
  while (!out.empty() && out.front() == '.') out.erase(0, 1);
  if (out.size() > 64) out.resize(64);
  return out.empty() ? std::string(fallback) : out;
}

std::string stem(string_view filename) {
  const std::size_t slash = filename.find_last_of("/\\");
  if (slash != string_view::npos) filename = filename.substr(slash + 1);
  const std::size_t dot = filename.rfind('.');
  if (dot != string_view::npos && dot > 0) filename = filename.substr(0, dot);
  return std::string(filename);
}

std::string basename(string_view filename) {
  const std::size_t slash = filename.find_last_of("/\\");
  return std::string(slash == string_view::npos ? filename : filename.substr(slash + 1));
}

struct Body {
  std::string type;
  std::string text;
};

Response respond(const Request& request, unsigned status, Body body) {
  Response res{static_cast<http::status>(status), request.version()};
  res.set(http::field::content_type, body.type);
  res.body() = std::move(body.text);
  return res;
}

Response jsonresponse(const Request& request, unsigned status, std::string json) {
  return respond(request, status, {"application/json; charset=utf-8", std::move(json)});
}

Response errorresponse(unsigned version, const ApiError& error) {
  Response res{static_cast<http::status>(error.status), version};
  res.set(http::field::content_type, "application/json; charset=utf-8");
  res.body() = apierrorjson(error);
  return res;
}

void attach(Response& res, const std::string& filename) {
  res.set(http::field::content_disposition, "attachment; filename=\"" + filename + "\"");
}

// Takes "download" out of the fields: a wish for a file, not a field of the star.
bool takedownload(FieldTexts& fields) {
  bool download = false;
  for (auto it = fields.begin(); it != fields.end();) {
    if (it->first == "download") {
      download = download || (!it->second.empty() && it->second != "0");
      it = fields.erase(it);
    } else {
      ++it;
    }
  }
  return download;
}

const char* contenttypeof(ScanFormat format) {
  switch (format) {
    case ScanFormat::json:
      return "application/json; charset=utf-8";
    case ScanFormat::csv:
      return "text/csv; charset=utf-8";
    case ScanFormat::svg:
      return "image/svg+xml";
    default:
      return "text/plain; charset=utf-8";
  }
}

const char* extensionof(ScanFormat format) {
  switch (format) {
    case ScanFormat::json:
      return "json";
    case ScanFormat::csv:
      return "csv";
    case ScanFormat::svg:
      return "svg";
    case ScanFormat::report:
      return "txt";
    default:
      return "txt";
  }
}

// Printable ASCII for a header value.
std::string headertext(string_view text) {
  std::string out;
  for (char c : text) out += (c >= 0x20 && c < 0x7f) ? c : ' ';
  return out;
}

// Whether the fields ask for error bars (an error field, or a number of draws): the work of
// thousands of scans rather than one.
bool askserrors(const FieldTexts& fields) {
  for (const auto& [name, value] : fields) {
    if (value.empty() || name == "seed") continue;
    const Field* field = find_field(name);
    if (field != nullptr && field->group == FieldGroup::errors) return true;
  }
  return false;
}

// Whether the client takes a gzip body: "gzip" (or "*") in Accept-Encoding, without q=0.
bool acceptsgzip(string_view value) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    string_view item = value.substr(0, comma);
    value = comma == string_view::npos ? string_view() : value.substr(comma + 1);
    const std::size_t semi = item.find(';');
    std::string coding = mediatype(item.substr(0, semi));
    if (coding != "gzip" && coding != "*") continue;
    if (semi == string_view::npos) return true;
    std::string params = asciilower(item.substr(semi + 1));
    params.erase(
        std::remove_if(params.begin(), params.end(), [](char c) { return c == ' ' || c == '\t'; }),
        params.end());
    if (!params.starts_with("q=")) return true;
    const std::string q = params.substr(2);
    if (q.find_first_not_of("0.") != std::string::npos) return true;
  }
  return false;
}

// A catalogue's share of the bytes in flight.
class InflightHold {
 public:
  InflightHold(std::atomic<std::uint64_t>& counter, std::uint64_t bytes)
      : counter_(counter), bytes_(bytes) {}
  ~InflightHold() { counter_ -= bytes_; }
  InflightHold(const InflightHold&) = delete;
  InflightHold& operator=(const InflightHold&) = delete;

 private:
  std::atomic<std::uint64_t>& counter_;
  std::uint64_t bytes_;
};

// The security headers of every response.
void secure(Response& res) {
  res.set("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'");
  res.set("X-Content-Type-Options", "nosniff");
  res.set("Referrer-Policy", "no-referrer");
  if (res.find(http::field::cache_control) == res.end())
    res.set(http::field::cache_control, "no-store");
}

}  // namespace

Response WebApp::gone(unsigned version, const std::string& job) {
  if (jobs_.evicted(job))
    return errorresponse(version,
                         apierror(410,
                                  "the job's result was dropped to make room for newer ones "
                                  "(serve --max-results); send the catalogue again"));
  return errorresponse(version, apierror(404, "no such job"));
}

WebApp::WebApp(WebConfig config)
    : config_(std::move(config)),
      checkhost_(!iswildcard(config_.host) || !config_.allowhosts.empty()),
      jobs_(config_.jobs, config_.joblimits) {}

void WebApp::stop() {
  stopping_ = true;
  jobs_.stop();
}

Response WebApp::failure(unsigned status, const std::string& problem, unsigned version) const {
  Response res = errorresponse(version, apierror(status, problem));
  secure(res);
  res.keep_alive(false);
  res.prepare_payload();
  return res;
}

std::optional<Response> WebApp::precheck(const http::request_header<>& header) const {
  const unsigned version = header.version();
  if (stopping_) return failure(503, "the server is shutting down", version);
  const auto hostfield = header.find(http::field::host);
  if (hostfield == header.end()) return failure(400, "the request has no Host header", version);
  if (header.count(http::field::host) > 1)
    return failure(400, "the request has more than one Host header", version);
  const string_view host(hostfield->value().data(), hostfield->value().size());
  if (checkhost_) {
    const auto name = hostname(host);
    bool ok = false;
    if (name) {
      std::string bound = asciilower(config_.host);
      if (bound.find(':') != std::string::npos && !bound.starts_with('['))
        bound = "[" + bound + "]";
      ok = *name == "localhost" || *name == "127.0.0.1" || *name == "[::1]" ||
           (!iswildcard(config_.host) && *name == bound);
      for (const std::string& allow : config_.allowhosts) ok = ok || *name == asciilower(allow);
    }
    if (!ok)
      return failure(421, "the Host " + batchshownvalue(host) + " is not this server's name",
                     version);
  }
  const string_view target(header.target().data(), header.target().size());
  if (target.empty() || target.front() != '/')
    return failure(400, "the request target is not a path", version);
  const Target t = parsetarget(target);
  if (t.route == Route::none)
    return failure(404, "no such page: " + std::string(t.path.substr(0, 200)), version);
  const http::verb method = header.method();
  if (!allows(t.route, method)) {
    Response res = failure(405,
                           "the method " + std::string(header.method_string().substr(0, 20)) +
                               " is not allowed here; allowed: " + allowed(t.route),
                           version);
    res.set(http::field::allow, allowed(t.route));
    return res;
  }
  // Changes, and reads that cost more than a plain scan, are for this server's own page.
  bool guarded = method == http::verb::post || method == http::verb::delete_;
  if (!guarded && t.route == Route::scan) {
    const auto query = parseform(t.query);
    guarded = std::holds_alternative<FieldTexts>(query) && askserrors(std::get<FieldTexts>(query));
  }
  if (guarded) {
    const auto site = header.find("Sec-Fetch-Site");
    if (site != header.end() && asciilower(std::string(site->value())) == "cross-site")
      return failure(403, "a request from another site may not change or compute anything here",
                     version);
    const auto origin = header.find(http::field::origin);
    if (origin != header.end() &&
        asciilower(std::string(origin->value())) != "http://" + asciilower(std::string(host)))
      return failure(403, "a request from another site may not change or compute anything here",
                     version);
  }
  if (method == http::verb::post) {
    const auto ct = header.find(http::field::content_type);
    const std::string type = ct == header.end() ? std::string() : mediatype(sv(ct->value()));
    const bool ok = t.route == Route::scan
                        ? type == "application/x-www-form-urlencoded" || type == "application/json"
                        : type == "text/csv" || type == "multipart/form-data";
    if (!ok)
      return failure(415,
                     t.route == Route::scan
                         ? "the body must be application/x-www-form-urlencoded or application/json"
                         : "the catalogue must be sent as text/csv or multipart/form-data",
                     version);
  }
  return std::nullopt;
}

std::variant<Admission, Response> WebApp::admit(const http::request_header<>& header) {
  if (auto refused = precheck(header)) return std::move(*refused);
  const unsigned version = header.version();
  const string_view target(header.target().data(), header.target().size());
  const bool catalogue = parsetarget(target).route == Route::batch;
  Admission admission;
  admission.bodylimit = catalogue ? config_.maxupload : config_.maxscanbody;
  const auto length = header.find(http::field::content_length);
  std::uint64_t declared = 0;
  const bool known = length != header.end();
  if (known) {
    const string_view text = sv(length->value());
    if (text.empty() || text.size() > 19 ||
        text.find_first_not_of("0123456789") != string_view::npos)
      return failure(400, "the Content-Length is not a number", version);
    declared = std::stoull(std::string(text));
    if (declared > admission.bodylimit)
      return failure(413,
                     catalogue
                         ? "the catalogue is over " + std::to_string(config_.maxupload) +
                               " bytes (serve --max-upload)"
                         : "the request's body is over " + std::to_string(config_.maxscanbody) +
                               " bytes (serve --max-scan-body)",
                     version);
  }
  if (!catalogue) return admission;
  auto busy = [&](const std::string& problem) {
    Response res = failure(503, problem, version);
    res.set(http::field::retry_after, "10");
    return res;
  };
  if (jobs_.full())
    return busy(std::to_string(config_.joblimits.waiting) +
                " catalogues are waiting already; try again when one is done");
  // A body of unknown length holds room for the largest one.
  const std::uint64_t share = known ? declared : config_.maxupload;
  std::uint64_t used = inflight_.load();
  do {
    if (used + share > config_.maxinflight)
      return busy(
          "the server holds as many catalogue bytes as it takes (serve --max-inflight); "
          "try again when a job is done");
  } while (!inflight_.compare_exchange_weak(used, used + share));
  admission.hold = std::make_shared<InflightHold>(inflight_, share);
  admission.reserve = !known;
  return admission;
}

bool WebApp::heavy(const Request& request) const {
  const string_view target(request.target().data(), request.target().size());
  const Target t = parsetarget(target);
  if (t.route == Route::batch) return true;
  if (t.route != Route::scan) return false;
  const auto query = parseform(t.query);
  if (std::holds_alternative<FieldTexts>(query) && askserrors(std::get<FieldTexts>(query)))
    return true;
  if (request.method() != http::verb::post) return false;
  const std::string type = mediatype(sv(request[http::field::content_type]));
  const auto body =
      type == "application/json" ? parsejsonfields(request.body()) : parseform(request.body());
  return std::holds_alternative<FieldTexts>(body) && askserrors(std::get<FieldTexts>(body));
}

Reply WebApp::handle(Request& request, std::shared_ptr<const void> hold) {
  Reply reply;
  if (auto refused = precheck(request)) {
    reply.response = std::move(*refused);
  } else {
    try {
      reply = route(request, std::move(hold));
    } catch (const std::exception& e) {
      // Nothing a client sends should get here; if it does, the server stays up.
      reply = Reply{failure(500, std::string("internal error: ") + e.what(), request.version())};
    }
    reply.response.keep_alive(request.keep_alive());
  }
  Response& res = reply.response;
  secure(res);
  if (reply.stored) {
    // The length of the bytes to follow the head.
    res.content_length(reply.gzip ? reply.stored->compressedsize() : reply.stored->size());
  } else {
    res.prepare_payload();
  }
  if (request.method() == http::verb::head) {
    // The length of what GET would send, no body.
    reply.head = true;
    if (!reply.stored) {
      const auto length = res.body().size();
      res.body().clear();
      res.content_length(length);
    }
  }
  return reply;
}

Reply WebApp::route(Request& request, std::shared_ptr<const void> hold) {
  const string_view target(request.target().data(), request.target().size());
  const Target t = parsetarget(target);
  const unsigned version = request.version();
  switch (t.route) {
    case Route::page:
    case Route::script:
    case Route::style: {
      Body body =
          t.route == Route::page     ? Body{"text/html; charset=utf-8", std::string(index_html())}
          : t.route == Route::script ? Body{"text/javascript; charset=utf-8", std::string(app_js())}
                                     : Body{"text/css; charset=utf-8", std::string(style_css())};
      Response res = respond(request, 200, std::move(body));
      res.set(http::field::cache_control, "no-cache");
      return res;
    }
    case Route::fields:
      return jsonresponse(request, 200, fieldtablejson());
    case Route::outputs:
      return jsonresponse(request, 200, outputtablejson());
    case Route::scan: {
      auto query = parseform(t.query);
      if (auto* e = std::get_if<ApiError>(&query)) return errorresponse(version, *e);
      FieldTexts fields = std::get<FieldTexts>(std::move(query));
      if (request.method() == http::verb::post) {
        const std::string type = mediatype(sv(request[http::field::content_type]));
        auto body = type == "application/json" ? parsejsonfields(request.body())
                                               : parseform(request.body());
        if (auto* e = std::get_if<ApiError>(&body)) return errorresponse(version, *e);
        for (auto& f : std::get<FieldTexts>(body)) fields.push_back(std::move(f));
      }
      const bool download = takedownload(fields);
      auto answer = answerscan(fields, config_.maxsamples);
      if (auto* e = std::get_if<ApiError>(&answer)) return errorresponse(version, *e);
      ScanAnswer& a = std::get<ScanAnswer>(answer);
      Response res = respond(request, 200, {contenttypeof(a.format), std::move(a.body)});
      for (const std::string& note : a.notes) res.insert("X-Marivolt-Note", headertext(note));
      for (const std::string& w : a.warnings) res.insert("X-Marivolt-Warning", headertext(w));
      if (download)
        attach(res, safefilename(a.starname, "star") +
                        (a.draws ? std::string("-draws.svg")
                                 : "-scan." + std::string(extensionof(a.format))));
      return res;
    }
    case Route::batch: {
      Upload upload;
      upload.hold = std::move(hold);
      // The error settings of the rows with error cells, as batch's --samples, --seed and
      // --quantiles take them; the draws of a row within --max-samples.
      {
        auto query = parseform(t.query);
        if (auto* e = std::get_if<ApiError>(&query)) return errorresponse(version, *e);
        std::optional<std::string> samples, seed, quantiles;
        for (auto& [name, value] : std::get<FieldTexts>(query)) {
          if (name == "samples") samples = value;
          if (name == "seed") seed = value;
          if (name == "quantiles") quantiles = value;
        }
        const std::string problem = batcherrorsettings(samples, seed, quantiles, upload.errors);
        if (!problem.empty()) {
          // "--samples: 5 is not ...": the parameter is its name without the dashes.
          ApiError e = apierror(400, problem.substr(problem.find(": ") + 2));
          e.field = problem.substr(2, problem.find(':') - 2);
          e.message = problem.substr(2);
          return errorresponse(version, e);
        }
        upload.maxsamples = config_.maxsamples;
      }
      const std::string contenttype(request[http::field::content_type]);
      if (mediatype(contenttype) == "multipart/form-data") {
        auto parts = parsemultipart(contenttype, request.body());
        if (auto* why = std::get_if<std::string>(&parts))
          return errorresponse(version, apierror(400, "the upload cannot be read: " + *why));
        const FormPart* found = nullptr;
        for (const FormPart& p : std::get<std::vector<FormPart>>(parts))
          if (p.name == "catalogue") found = &p;
        if (found == nullptr)
          return errorresponse(version, apierror(400, "the upload has no part named catalogue"));
        // The part stays where it is, in the body the job keeps.
        upload.offset = static_cast<std::size_t>(found->content.data() - request.body().data());
        upload.length = found->content.size();
        if (found->filename) upload.name = basename(*found->filename);
      }
      upload.body = std::move(request.body());
      auto queued = jobs_.submit(std::move(upload));
      if (auto* refused = std::get_if<CatalogueRefusal>(&queued)) {
        ApiError e = apierror(400, refused->message);
        e.field = "catalogue";
        e.message = "catalogue: " + refused->message;
        return errorresponse(version, e);
      }
      if (auto* full = std::get_if<JobQueue::Refused>(&queued)) {
        if (*full == JobQueue::Refused::stopping)
          return errorresponse(version, apierror(503, "the server is shutting down"));
        Response res = errorresponse(
            version,
            apierror(503, std::to_string(config_.joblimits.waiting) +
                              " catalogues are waiting already; try again when one is done"));
        res.set(http::field::retry_after, "10");
        return res;
      }
      const auto& q = std::get<JobQueue::Queued>(queued);
      nlohmann::ordered_json body;
      body["job"] = q.id;
      body["rows"] = q.rows;
      body["notes"] = q.notes;
      // The notes quote the header's cells, which need not be UTF-8.
      Response res = jsonresponse(
          request, 202, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
      res.set(http::field::location, "/api/jobs/" + q.id);
      return res;
    }
    case Route::job: {
      if (request.method() == http::verb::delete_) {
        if (!jobs_.remove(t.job)) return errorresponse(version, apierror(404, "no such job"));
        Response res{http::status::no_content, version};
        return res;
      }
      const auto s = jobs_.status(t.job);
      if (!s) return gone(version, t.job);
      nlohmann::ordered_json body;
      body["state"] = jobstatename(s->state);
      body["done"] = s->done;
      body["total"] = s->total;
      body["errors"] = s->errors;
      if (!s->problem.empty()) body["problem"] = s->problem;
      return jsonresponse(request, 200, body.dump() + "\n");
    }
    case Route::jobresult: {
      auto query = parseform(t.query);
      if (auto* e = std::get_if<ApiError>(&query)) return errorresponse(version, *e);
      FieldTexts params = std::get<FieldTexts>(std::move(query));
      const bool download = takedownload(params);
      std::string format = "csv";
      for (const auto& [key, value] : params) {
        if (key != "format") {
          ApiError e = apierror(400, "is not a parameter of a job's result (format, download)");
          e.field = key;
          e.message = batchshownvalue(key) + ": " + e.problem;
          return errorresponse(version, e);
        }
        format = value;
      }
      if (format != "csv" && format != "json" && format != "svg")
        return errorresponse(version, apierror(FieldError{"format", batchshownvalue(format),
                                                          "is not one of csv, json, svg"}));
      std::optional<JobState> state;
      const auto result = jobs_.result(t.job, state);
      if (!state) return gone(version, t.job);
      if (!result) {
        nlohmann::ordered_json body = nlohmann::ordered_json::parse(apierrorjson(apierror(
            409, std::string("the job is ") + jobstatename(*state) + ", it has no result")));
        body["state"] = jobstatename(*state);
        return jsonresponse(request, 409, body.dump() + "\n");
      }
      const std::string base = safefilename(stem(result->name), "catalogue");
      Reply reply;
      Response& res = reply.response;
      res = Response{http::status::ok, version};
      res.set(http::field::content_type, format == "csv"    ? "text/csv; charset=utf-8"
                                         : format == "json" ? "application/x-ndjson; charset=utf-8"
                                                            : "image/svg+xml");
      // The result as it is kept, shared with the job: sent as it is or inflated on the way.
      const GzipText* text = format == "csv"    ? &result->csv
                             : format == "json" ? &result->json
                                                : &result->svg;
      reply.stored = std::shared_ptr<const GzipText>(result, text);
      reply.gzip = acceptsgzip(sv(request[http::field::accept_encoding]));
      if (reply.gzip) res.set(http::field::content_encoding, "gzip");
      res.set(http::field::vary, "Accept-Encoding");
      if (download)
        attach(res, base + (format == "csv"    ? "-rows.csv"
                            : format == "json" ? "-rows.jsonl"
                                               : "-hr.svg"));
      return reply;
    }
    case Route::none:
      break;
  }
  return errorresponse(version, apierror(404, "no such page"));
}

}  // namespace marivolt::web
