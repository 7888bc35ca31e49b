// The sockets behind `marivolt serve`: Boost.Beast over Asio, one strand per connection, a few
// threads for all of them, and a pool of as many for the heavy requests. A request has 10 s
// for its headers and 30 s in all (then 408); an idle connection is closed after 30 s, or
// sooner when a new one needs its place; a slow client holds a timer, never a thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "web/web_app.hpp"

namespace marivolt::web {

struct ServerTimes {
  std::chrono::milliseconds idle{30'000};     // waiting for the next request
  std::chrono::milliseconds headers{10'000};  // from the request's first byte
  std::chrono::milliseconds request{30'000};  // headers and body, from the first byte
};

class HttpServer {
 public:
  // Binds and listens; throws std::system_error (the code says why: EADDRINUSE...) when it
  // cannot. port 0 takes any free port.
  HttpServer(WebApp& app, const std::string& host, unsigned short port, int threads,
             ServerTimes times = {});
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  unsigned short port() const;
  // The address to open: "http://127.0.0.1:PORT/".
  std::string url() const;
  // Serves until SIGINT or SIGTERM (or stop()): then stops accepting, cancels the jobs, lets
  // the responses being written finish for a moment and returns.
  void run(std::function<void(const std::string&)> log);
  void stop();

  struct Impl;  // the sockets' state, shared with the connections

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace marivolt::web
