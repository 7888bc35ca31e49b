#include "web/http_server.hpp"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "web/raw_request.hpp"

namespace marivolt::web {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Connections served at once; more are closed as they arrive (the kernel's backlog holds the
// rest of a burst).
constexpr int kMaxConnections = 512;
// After a response that closes the connection, what the client still sends is read and dropped
// for a moment, so that closing does not reset the connection before the response is read.
constexpr std::size_t kDrainBytes = std::size_t{4} << 20;
constexpr std::chrono::seconds kDrainTime{2};
constexpr std::chrono::seconds kWriteTime{30};

// A path as the log shows it: printable ASCII, at most 200 bytes, the query left out.
std::string loggedpath(beast::string_view target) {
  std::string out;
  for (char c : target.substr(0, target.find('?'))) {
    if (out.size() >= 200) {
      out += "...";
      break;
    }
    const unsigned char u = static_cast<unsigned char>(c);
    if (u > 0x20 && u < 0x7f) {
      out += c;
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", u);
      out += hex;
    }
  }
  return out.empty() ? "-" : out;
}

}  // namespace

struct HttpServer::Impl {
  Impl(WebApp& a, ServerTimes t, int n) : app(a), times(t), threads(n < 1 ? 1 : n) {}

  WebApp& app;
  ServerTimes times;
  int threads;
  // Declared before the io_context: the sessions its destructor drops still count down.
  std::function<void(const std::string&)> log;
  std::atomic<int> connections{0};
  std::atomic<bool> stopped{false};
  unsigned short port = 0;
  std::string url;
  net::io_context ioc;
  tcp::acceptor acceptor{ioc};
  net::signal_set signals{ioc};
  net::steady_timer grace{ioc};

  void accept();
  void shutdown();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, HttpServer::Impl& server)
      : stream_(std::move(socket)), server_(server) {
    ++server_.connections;
  }
  ~Session() { --server_.connections; }

  void start() {
    net::dispatch(stream_.get_executor(),
                  beast::bind_front_handler(&Session::awaitrequest, shared_from_this()));
  }

 private:
  void awaitrequest() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kHeaderLimit));
    parser_->body_limit(server_.app.config().maxupload);
    method_ = "-";
    path_ = "-";
    if (buffer_.size() > 0) return beginrequest();
    // Idle until the next request's first byte.
    stream_.expires_after(server_.times.idle);
    stream_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->close();
                              self->buffer_.commit(n);
                              self->beginrequest();
                            });
  }

  void beginrequest() {
    started_ = Clock::now();
    deadline_ = started_ + server_.times.request;
    stream_.expires_after(server_.times.headers);
    http::async_read_header(stream_, buffer_, *parser_,
                            beast::bind_front_handler(&Session::onheader, shared_from_this()));
  }

  void onheader(beast::error_code ec, std::size_t) {
    if (ec == beast::error::timeout)
      return fail(408, "the request's headers did not arrive within the time allowed");
    if (ec == http::error::end_of_stream || ec == net::error::eof ||
        ec == net::error::connection_reset || ec == net::error::operation_aborted)
      return close();
    if (ec) return fail(parsefailurestatus(ec), parsefailureproblem(ec));
    const auto& header = parser_->get();
    method_ = std::string(header.method_string().substr(0, 16));
    path_ = loggedpath(header.target());
    if (method_.empty()) method_ = "-";
    if (auto refused = server_.app.precheck(header.base())) return send(std::move(*refused));
    stream_.expires_at(deadline_);
    if (beast::iequals(header[http::field::expect], "100-continue")) {
      interim_ = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                    header.version());
      return http::async_write(stream_, *interim_,
                               [self = shared_from_this()](beast::error_code e, std::size_t) {
                                 if (e) return self->close();
                                 self->readbody();
                               });
    }
    readbody();
  }

  void readbody() {
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::onrequest, shared_from_this()));
  }

  void onrequest(beast::error_code ec, std::size_t) {
    if (ec == beast::error::timeout)
      return fail(408, "the request did not arrive within the time allowed");
    if (ec == http::error::end_of_stream || ec == net::error::eof ||
        ec == net::error::connection_reset || ec == net::error::operation_aborted)
      return close();
    if (ec) return fail(parsefailurestatus(ec), parsefailureproblem(ec));
    const Request request = parser_->release();
    send(server_.app.handle(request));
  }

  void fail(unsigned status, const std::string& problem) {
    const unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
    send(server_.app.failure(status, problem, version));
  }

  void send(Response response) {
    if (server_.app.stopping()) response.keep_alive(false);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
    if (server_.log) {
      char text[64];
      std::snprintf(text, sizeof text, " %u %.1f ms", response.result_int(), ms);
      server_.log(method_ + " " + path_ + text);
    }
    response_ = std::make_shared<Response>(std::move(response));
    stream_.expires_after(kWriteTime);
    http::async_write(stream_, *response_,
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec) return self->close();
                        const bool again = self->response_->keep_alive();
                        self->response_.reset();
                        if (again) return self->awaitrequest();
                        self->finish();
                      });
  }

  // Half-close, then read and drop what the client still sends for a moment.
  void finish() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return close();
    drained_ = 0;
    stream_.expires_after(kDrainTime);
    drain();
  }

  void drain() {
    stream_.async_read_some(net::buffer(scratch_),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->drained_ > kDrainBytes) return self->close();
                              self->drain();
                            });
  }

  void close() {
    beast::error_code ec;
    stream_.socket().close(ec);
  }

  beast::tcp_stream stream_;
  HttpServer::Impl& server_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<Response> response_;
  std::shared_ptr<http::response<http::empty_body>> interim_;
  Clock::time_point started_ = Clock::now(), deadline_{};
  std::string method_ = "-", path_ = "-";
  std::array<char, 16384> scratch_{};
  std::size_t drained_ = 0;
};

}  // namespace

void HttpServer::Impl::accept() {
  acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (stopped) return;
    if (!ec) {
      if (connections.load() >= kMaxConnections) {
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<Session>(std::move(socket), *this)->start();
      }
    }
    accept();
  });
}

void HttpServer::Impl::shutdown() {
  if (stopped.exchange(true)) return;
  beast::error_code ec;
  acceptor.close(ec);
  signals.cancel(ec);
  app.stop();
  // The responses being written get a moment to go out; then the threads end.
  grace.expires_after(std::chrono::milliseconds(300));
  grace.async_wait([this](beast::error_code) { ioc.stop(); });
}

HttpServer::HttpServer(WebApp& app, const std::string& host, unsigned short port, int threads,
                       ServerTimes times)
    : impl_(std::make_unique<Impl>(app, times, threads)) {
  beast::error_code ec;
  const net::ip::address address = net::ip::make_address(host, ec);
  if (ec) throw std::system_error(std::make_error_code(std::errc::invalid_argument), host);
  const tcp::endpoint endpoint(address, port);
  auto check = [&](const char* what) {
    if (ec) throw std::system_error(ec.value(), std::system_category(), what);
  };
  impl_->acceptor.open(endpoint.protocol(), ec);
  check("socket");
  impl_->acceptor.set_option(net::socket_base::reuse_address(true), ec);
  check("setsockopt");
  impl_->acceptor.bind(endpoint, ec);
  check("bind");
  impl_->acceptor.listen(net::socket_base::max_listen_connections, ec);
  check("listen");
  impl_->port = impl_->acceptor.local_endpoint().port();
  const std::string shown = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
  impl_->url = "http://" + shown + ":" + std::to_string(impl_->port) + "/";
}

HttpServer::~HttpServer() = default;

unsigned short HttpServer::port() const {
  return impl_->port;
}

std::string HttpServer::url() const {
  return impl_->url;
}

void HttpServer::stop() {
  net::post(impl_->ioc, [impl = impl_.get()] { impl->shutdown(); });
}

void HttpServer::run(std::function<void(const std::string&)> log) {
  Impl& s = *impl_;
  s.log = std::move(log);
  s.signals.add(SIGINT);
  s.signals.add(SIGTERM);
  s.signals.async_wait([&s](beast::error_code ec, int) {
    if (!ec) s.shutdown();
  });
  s.accept();
  std::vector<std::thread> threads;
  for (int i = 1; i < s.threads; ++i) threads.emplace_back([&s] { s.ioc.run(); });
  s.ioc.run();
  for (std::thread& t : threads) t.join();
}

}  // namespace marivolt::web
