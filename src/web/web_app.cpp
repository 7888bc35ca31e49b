#include "web/web_app.hpp"

#include <nlohmann/json.hpp>
#include <string_view>

#include "io/ascii_case.hpp"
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

enum class Route { none, page, script, style, fields, scan, batch, job, jobresult };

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
  if (p == "/") t.route = Route::page;
  else if (p == "/app.js") t.route = Route::script;
  else if (p == "/style.css") t.route = Route::style;
  else if (p == "/api/fields") t.route = Route::fields;
  else if (p == "/api/scan") t.route = Route::scan;
  else if (p == "/api/batch") t.route = Route::batch;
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

}  // namespace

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
  res.set("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'");
  res.set("X-Content-Type-Options", "nosniff");
  res.set("Referrer-Policy", "no-referrer");
  res.set(http::field::cache_control, "no-store");
  res.keep_alive(false);
  res.prepare_payload();
  return res;
}

std::optional<Response> WebApp::precheck(const http::request_header<>& header) const {
  const unsigned version = header.version();
  if (stopping_) return failure(503, "the server is shutting down", version);
  const auto hostfield = header.find(http::field::host);
  if (hostfield == header.end()) return failure(400, "the request has no Host header", version);
  const string_view host(hostfield->value().data(), hostfield->value().size());
  if (checkhost_) {
    const auto name = hostname(host);
    bool ok = false;
    if (name) {
      std::string bound = asciilower(config_.host);
      if (bound.find(':') != std::string::npos && !bound.starts_with('[')) bound = "[" + bound + "]";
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
  if (t.route == Route::none) return failure(404, "no such page: " + std::string(t.path.substr(0, 200)), version);
  const http::verb method = header.method();
  if (!allows(t.route, method)) {
    Response res = failure(405,
                           "the method " + std::string(header.method_string().substr(0, 20)) +
                               " is not allowed here; allowed: " + allowed(t.route),
                           version);
    res.set(http::field::allow, allowed(t.route));
    return res;
  }
  if (method == http::verb::post || method == http::verb::delete_) {
    const auto site = header.find("Sec-Fetch-Site");
    if (site != header.end() && asciilower(std::string(site->value())) == "cross-site")
      return failure(403, "a request from another site may not change anything here", version);
    const auto origin = header.find(http::field::origin);
    if (origin != header.end() &&
        asciilower(std::string(origin->value())) != "http://" + asciilower(std::string(host)))
      return failure(403, "a request from another site may not change anything here", version);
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

Response WebApp::handle(const Request& request) {
  Response res;
  if (auto refused = precheck(request)) {
    res = std::move(*refused);
  } else {
    try {
      res = route(request);
    } catch (const std::exception& e) {
      // Nothing a client sends should get here; if it does, the server stays up.
      res = failure(500, std::string("internal error: ") + e.what(), request.version());
    }
    res.keep_alive(request.keep_alive());
  }
  res.set("Content-Security-Policy", "default-src 'self'; frame-ancestors 'none'");
  res.set("X-Content-Type-Options", "nosniff");
  res.set("Referrer-Policy", "no-referrer");
  if (res.find(http::field::cache_control) == res.end())
    res.set(http::field::cache_control, "no-store");
  res.prepare_payload();
  if (request.method() == http::verb::head) {
    // The length of what GET would send, no body.
    const auto length = res.body().size();
    res.body().clear();
    res.content_length(length);
  }
  return res;
}

Response WebApp::route(const Request& request) {
  const string_view target(request.target().data(), request.target().size());
  const Target t = parsetarget(target);
  const unsigned version = request.version();
  switch (t.route) {
    case Route::page:
    case Route::script:
    case Route::style: {
      Body body = t.route == Route::page     ? Body{"text/html; charset=utf-8", std::string(index_html())}
                  : t.route == Route::script ? Body{"text/javascript; charset=utf-8", std::string(app_js())}
                                             : Body{"text/css; charset=utf-8", std::string(style_css())};
      Response res = respond(request, 200, std::move(body));
      res.set(http::field::cache_control, "no-cache");
      return res;
    }
    case Route::fields:
      return jsonresponse(request, 200, fieldtablejson());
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
                        (a.draws ? std::string("-draws.svg") : "-scan." + std::string(extensionof(a.format))));
      return res;
    }
    case Route::batch: {
      std::string catalogue, name;
      const std::string contenttype(request[http::field::content_type]);
      if (mediatype(contenttype) == "multipart/form-data") {
        auto parts = parsemultipart(contenttype, request.body());
        if (auto* why = std::get_if<std::string>(&parts))
          return errorresponse(version, apierror(400, "the upload cannot be read: " + *why));
        const FormPart* found = nullptr;
        for (const FormPart& p : std::get<std::vector<FormPart>>(parts))
          if (p.name == "catalogue") found = &p;
        if (found == nullptr)
          return errorresponse(version,
                               apierror(400, "the upload has no part named catalogue"));
        catalogue = std::string(found->content);
        if (found->filename) name = basename(*found->filename);
      } else {
        catalogue = request.body();
      }
      auto queued = jobs_.submit(std::move(catalogue), name);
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
            version, apierror(429, "4 catalogues are waiting already; try again when one is done"));
        res.set(http::field::retry_after, "5");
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
      if (!s) return errorresponse(version, apierror(404, "no such job"));
      nlohmann::ordered_json body;
      body["state"] = jobstatename(s->state);
      body["done"] = s->done;
      body["total"] = s->total;
      body["errors"] = s->errors;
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
        return errorresponse(
            version, apierror(FieldError{"format", batchshownvalue(format), "is not one of csv, json, svg"}));
      std::optional<JobState> state;
      const auto result = jobs_.result(t.job, state);
      if (!state) return errorresponse(version, apierror(404, "no such job"));
      if (!result) {
        nlohmann::ordered_json body = nlohmann::ordered_json::parse(
            apierrorjson(apierror(409, std::string("the job is ") + jobstatename(*state) +
                                           ", it has no result")));
        body["state"] = jobstatename(*state);
        return jsonresponse(request, 409, body.dump() + "\n");
      }
      const std::string base = safefilename(stem(result->name), "catalogue");
      Response res =
          format == "csv"    ? respond(request, 200, {"text/csv; charset=utf-8", result->csv})
          : format == "json" ? respond(request, 200, {"application/x-ndjson; charset=utf-8", result->json})
                             : respond(request, 200, {"image/svg+xml", result->svg});
      if (download)
        attach(res, base + (format == "csv" ? "-rows.csv" : format == "json" ? "-rows.jsonl" : "-hr.svg"));
      return res;
    }
    case Route::none:
      break;
  }
  return errorresponse(version, apierror(404, "no such page"));
}

}  // namespace marivolt::web
