#include "web/http_server.hpp"

#include <algorithm>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "web/gzip_text.hpp"
#include "web/raw_request.hpp"

namespace marivolt::web {

namespace {

namespace net = boost::asio;
namespace beast = boost::beast;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

// Connections served at once; past it, the one idle the longest is closed for a new one (and
// with none idle, the new one is closed: the kernel's backlog holds the rest of a burst).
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

class HttpSession;

struct HttpServer::Impl {
  Impl(WebApp& a, ServerTimes t, int n)
      : app(a), times(t), threads(n < 1 ? 1 : n), pool(static_cast<std::size_t>(threads)) {}

  WebApp& app;
  ServerTimes times;
  int threads;
  // Declared before the io_context: the sessions its destructor drops still count down.
  std::function<void(const std::string&)> log;
  std::atomic<int> connections{0};
  std::atomic<bool> stopped{false};
  unsigned short port = 0;
  std::string url;
  // Connections waiting for their next request, the longest waiting first: the first to go
  // when the limit is reached.
  std::mutex idlemutex;
  std::list<std::weak_ptr<HttpSession>> idle;
  // Heavy requests given to the pool and not yet answered.
  std::atomic<int> heavy{0};
  net::io_context ioc;
  tcp::acceptor acceptor{ioc};
  net::signal_set signals{ioc};
  net::steady_timer grace{ioc};
  // The threads for heavy requests; destroyed (joined) first, while the io_context that their
  // answers are posted to still exists.
  net::thread_pool pool;

  void accept();
  bool closeoldestidle();
  void shutdown();
};

namespace {

bool tchar(unsigned char c) {
  return std::isalnum(c) != 0 || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

// Whether the bytes so far cannot begin a request this server answers: a request line that is
// not METHOD SP /PATH SP HTTP/1.x CRLF once its line end has come, or a byte that no request
// line holds. Beast's parser waits for the whole header before it reads the first line; this
// answers such a client at once.
bool badstart(std::string_view bytes) {
  const std::size_t end = bytes.find('\n');
  const std::string_view line = bytes.substr(0, end);
  for (char c : line) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u < 0x20 && c != '\r') || u == 0x7f) return true;
  }
  std::size_t i = 0;
  while (i < line.size() && tchar(static_cast<unsigned char>(line[i]))) ++i;
  if (i < line.size() && (i == 0 || line[i] != ' ')) return true;
  if (i + 1 < line.size() && line[i + 1] != '/') return true;
  if (end == std::string_view::npos) return false;
  if (line.empty() || line.back() != '\r') return true;
  const std::size_t space = line.find(' ', i + 1);
  if (space == std::string_view::npos) return true;
  const std::string_view version = line.substr(space + 1, line.size() - space - 2);
  return !(version == "HTTP/1.0" || version == "HTTP/1.1");
}

}  // namespace

class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, HttpServer::Impl& server)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), server_(server) {
    ++server_.connections;
  }
  ~HttpSession() { --server_.connections; }

  void start() {
    net::dispatch(socket_.get_executor(),
                  beast::bind_front_handler(&HttpSession::awaitrequest, shared_from_this()));
  }

  net::any_io_executor executor() { return socket_.get_executor(); }

  // Called on the session's strand after it was taken off the idle list to make room.
  void evict() {
    if (phase_ == Phase::idle) close();
  }

  // Under the server's idle mutex.
  bool inidle = false;
  std::list<std::weak_ptr<HttpSession>>::iterator idlepos;

 private:
  enum class Phase { idle, header, body, handling, writing, draining, closed };

  // The phase's clock: when it runs out, what the socket is doing is cancelled and the
  // handler sees `expired_`.
  void arm(Clock::time_point when) {
    expired_ = false;
    timer_.expires_at(when);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec) return;
      self->expired_ = true;
      beast::error_code ignored;
      self->socket_.cancel(ignored);
    });
  }
  void arm(std::chrono::milliseconds after) { arm(Clock::now() + after); }

  void markidle(bool idle) {
    const std::lock_guard<std::mutex> lock(server_.idlemutex);
    if (idle && !inidle) {
      server_.idle.push_back(weak_from_this());
      idlepos = std::prev(server_.idle.end());
      inidle = true;
    } else if (!idle && inidle) {
      server_.idle.erase(idlepos);
      inidle = false;
    }
  }

  void awaitrequest() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(kHeaderLimit));
    parser_->body_limit(std::max(server_.app.config().maxupload, server_.app.config().maxscanbody));
    admission_ = Admission{};
    admitted_ = false;
    parsed_ = 0;
    method_ = "-";
    path_ = "-";
    if (buffer_.size() > 0) return beginrequest();
    // Idle until the next request's first byte.
    phase_ = Phase::idle;
    markidle(true);
    arm(server_.times.idle);
    readsome();
  }

  void beginrequest() {
    markidle(false);
    phase_ = Phase::header;
    started_ = Clock::now();
    deadline_ = started_ + server_.times.request;
    arm(server_.times.headers);
    parse();
  }

  void readsome() {
    if (buffer_.size() >= buffer_.max_size())
      return fail(431, "the request's headers are over 16 KiB");
    const std::size_t room = std::min<std::size_t>(16384, buffer_.max_size() - buffer_.size());
    socket_.async_read_some(buffer_.prepare(room),
                            beast::bind_front_handler(&HttpSession::onread, shared_from_this()));
  }

  void onread(beast::error_code ec, std::size_t n) {
    if (phase_ == Phase::closed) return;
    if (expired_ || ec) {
      if (expired_ && phase_ == Phase::header)
        return fail(408, "the request's headers did not arrive within the time allowed");
      if (expired_ && phase_ == Phase::body)
        return fail(408, "the request did not arrive within the time allowed");
      return close();
    }
    buffer_.commit(n);
    if (phase_ == Phase::idle) return beginrequest();
    parse();
  }

  // Feeds the parser what has come, then reads more, admits the header or handles the request.
  void parse() {
    for (;;) {
      if (admitted_ && parser_->is_done()) return dispatchrequest();
      if (buffer_.size() == 0) return readsome();
      beast::error_code ec;
      const std::size_t used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      parsed_ += used;
      if (ec == http::error::need_more) {
        // Until the parser takes the request line, the buffer begins with it.
        if (parsed_ == 0) {
          const auto bytes = buffer_.data();
          if (badstart(std::string_view(static_cast<const char*>(bytes.data()), bytes.size())))
            return fail(400, "the request line is not METHOD /PATH HTTP/1.1");
        }
        return readsome();
      }
      if (ec) return fail(parsefailurestatus(ec), parsefailureproblem(ec));
      if (parser_->is_header_done() && !admitted_) {
        if (!admit()) return;
        if (expect100_) return continue100();
        continue;
      }
      if (used == 0 && !parser_->is_done()) return readsome();
    }
  }

  // The header's checks; false when refused (the refusal is on its way).
  bool admit() {
    const auto& header = parser_->get();
    method_ = std::string(header.method_string().substr(0, 16));
    if (method_.empty()) method_ = "-";
    path_ = loggedpath(header.target());
    auto admitted = server_.app.admit(header.base());
    if (auto* refused = std::get_if<Response>(&admitted)) {
      send(Reply(std::move(*refused)));
      return false;
    }
    admission_ = std::get<Admission>(std::move(admitted));
    admitted_ = true;
    if (!parser_->content_length()) parser_->body_limit(admission_.bodylimit);
    // An upload of unknown length has its room counted already: taken at once, it is never
    // copied to grow.
    if (admission_.reserve) parser_->get().body().reserve(admission_.bodylimit);
    phase_ = Phase::body;
    arm(deadline_);
    expect100_ = !parser_->is_done() && beast::iequals(header[http::field::expect], "100-continue");
    return true;
  }

  void continue100() {
    expect100_ = false;
    interim_ = std::make_shared<http::response<http::empty_body>>(http::status::continue_,
                                                                  parser_->get().version());
    http::async_write(
        socket_, *interim_, [self = shared_from_this()](beast::error_code e, std::size_t) {
          self->interim_.reset();
          if (e || self->expired_) {
            if (self->expired_)
              return self->fail(408, "the request did not arrive within the time allowed");
            return self->close();
          }
          self->parse();
        });
  }

  void dispatchrequest() {
    timer_.cancel();
    phase_ = Phase::handling;
    auto request = std::make_shared<Request>(parser_->release());
    std::shared_ptr<const void> hold = std::move(admission_.hold);
    WebApp& app = server_.app;
    if (!app.heavy(*request)) return send(app.handle(*request, std::move(hold)));
    // A scan with error bars or a catalogue's first reading: on the pool, so that the threads
    // reading the sockets stay free for everyone else.
    const int limit = std::max(32, 4 * server_.threads);
    if (server_.heavy.fetch_add(1) >= limit) {
      --server_.heavy;
      Response busy = app.failure(503,
                                  "the server is busy with " + std::to_string(limit) +
                                      " long requests; try again in a moment",
                                  request->version());
      busy.set(http::field::retry_after, "5");
      return send(Reply(std::move(busy)));
    }
    net::post(server_.pool, [self = shared_from_this(), request, hold = std::move(hold)]() mutable {
      auto reply = std::make_shared<Reply>(self->server_.app.handle(*request, std::move(hold)));
      request.reset();
      --self->server_.heavy;
      net::post(self->socket_.get_executor(), [self, reply] { self->send(std::move(*reply)); });
    });
  }

  void fail(unsigned status, const std::string& problem) {
    const unsigned version = parser_ && parser_->is_header_done() ? parser_->get().version() : 11;
    send(Reply(server_.app.failure(status, problem, version)));
  }

  void send(Reply reply) {
    if (phase_ == Phase::closed) return;
    if (server_.app.stopping()) reply.response.keep_alive(false);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started_).count();
    if (server_.log) {
      char text[64];
      std::snprintf(text, sizeof text, " %u %.1f ms", reply.response.result_int(), ms);
      server_.log(method_ + " " + path_ + text);
    }
    phase_ = Phase::writing;
    reply_ = std::move(reply);
    arm(kWriteTime);
    if (!reply_.stored || reply_.head)
      return http::async_write(
          socket_, reply_.response,
          [self = shared_from_this()](beast::error_code ec, std::size_t) { self->written(ec); });
    serializer_.emplace(reply_.response);
    http::async_write_header(socket_, *serializer_,
                             [self = shared_from_this()](beast::error_code ec, std::size_t) {
                               if (ec || self->expired_)
                                 return self->written(ec ? ec : net::error::timed_out);
                               self->block_ = 0;
                               self->writestored();
                             });
  }

  // A stored result, a piece at a time: its own blocks as they are held, or inflated into
  // one buffer. Each piece has the write time anew.
  void writestored() {
    const GzipText& text = *reply_.stored;
    net::const_buffer piece;
    if (reply_.gzip) {
      if (block_ == text.blocks().size()) return written({});
      const std::string& block = text.blocks()[block_++];
      piece = net::buffer(block);
    } else {
      if (!inflater_) {
        inflater_.emplace(text);
        piece_.resize(64 * 1024);
      }
      std::size_t n = 0;
      try {
        n = inflater_->read(piece_.data(), piece_.size());
      } catch (const std::exception&) {
        return close();
      }
      if (n == 0) return written({});
      piece = net::buffer(piece_.data(), n);
    }
    arm(kWriteTime);
    net::async_write(socket_, piece,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) {
                       if (ec || self->expired_)
                         return self->written(ec ? ec : net::error::timed_out);
                       self->writestored();
                     });
  }

  void written(beast::error_code ec) {
    timer_.cancel();
    if (ec || expired_) return close();
    const bool again = reply_.response.keep_alive();
    reply_ = Reply{};
    serializer_.reset();
    inflater_.reset();
    piece_ = std::vector<char>();
    if (again) return awaitrequest();
    finish();
  }

  // Half-close, then read and drop what the client still sends for a moment.
  void finish() {
    beast::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_send, ec);
    if (ec) return close();
    phase_ = Phase::draining;
    drained_ = 0;
    buffer_.consume(buffer_.size());
    arm(kDrainTime);
    drain();
  }

  void drain() {
    socket_.async_read_some(buffer_.prepare(16384),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->drained_ += n;
                              if (ec || self->expired_ || self->drained_ > kDrainBytes)
                                return self->close();
                              self->drain();
                            });
  }

  void close() {
    if (phase_ == Phase::closed) return;
    phase_ = Phase::closed;
    markidle(false);
    timer_.cancel();
    beast::error_code ec;
    socket_.close(ec);
  }

  tcp::socket socket_;
  net::steady_timer timer_;
  HttpServer::Impl& server_;
  Phase phase_ = Phase::idle;
  bool expired_ = false;
  // What the parser has not taken yet: a header (at most 16 KiB) and a read's worth more.
  beast::flat_buffer buffer_{kHeaderLimit + 32 * 1024};
  std::optional<http::request_parser<http::string_body>> parser_;
  Admission admission_;
  bool admitted_ = false, expect100_ = false;
  std::size_t parsed_ = 0;  // bytes of this request the parser has taken
  Reply reply_;
  std::optional<http::response_serializer<http::string_body>> serializer_;
  std::optional<GzipReader> inflater_;
  std::vector<char> piece_;
  std::size_t block_ = 0;
  std::shared_ptr<http::response<http::empty_body>> interim_;
  Clock::time_point started_ = Clock::now(), deadline_{};
  std::string method_ = "-", path_ = "-";
  std::size_t drained_ = 0;
};

void HttpServer::Impl::accept() {
  acceptor.async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (stopped) return;
    if (!ec) {
      // At the limit, the connection idle the longest makes room; with none idle, the new one
      // is closed.
      if (connections.load() >= kMaxConnections && !closeoldestidle()) {
        beast::error_code ignored;
        socket.close(ignored);
      } else {
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        std::make_shared<HttpSession>(std::move(socket), *this)->start();
      }
    }
    accept();
  });
}

bool HttpServer::Impl::closeoldestidle() {
  std::shared_ptr<HttpSession> oldest;
  {
    const std::lock_guard<std::mutex> lock(idlemutex);
    while (!idle.empty() && !oldest) {
      oldest = idle.front().lock();
      if (oldest) oldest->inidle = false;
      idle.pop_front();
    }
  }
  if (!oldest) return false;
  net::post(oldest->executor(), [oldest] { oldest->evict(); });
  return true;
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
  // From now on SIGINT and SIGTERM wait for run(), which stops on them: a signal sent as soon
  // as the address is printed still stops the server cleanly.
  impl_->signals.add(SIGINT);
  impl_->signals.add(SIGTERM);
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
