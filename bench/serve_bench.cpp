// The web server under load, beside the engine it serves, for 1, 8, 64 and 256 clients: the
// ratio of BM_ServeScan's requests per second to BM_EngineScanWithZams's scans per second at
// the same count is what the server costs. BM_EngineScanWithZams: Sirius's scan and ZAMS
// search on N threads at once (scans per second). BM_ServeScan: N clients on
// loopback, each with one kept-alive connection, asking `marivolt serve` (the built program,
// started on a free port) for the same star as JSON: requests per second, the p50 and p99
// latency and the server's peak resident memory. 20 s per client count
// (MARIVOLT_SERVE_BENCH_SECONDS changes it). BM_HandleScan: the same request handled with no
// socket, on N threads.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <barrier>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "marivolt/marivolt.hpp"
#include "web/raw_request.hpp"
#include "web/web_app.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const char* kQuery =
    "/api/scan?ly=8.7&vmag=-1.42&type=A1&class=V&chemistry=schwarzschild&format=json";

marivolt::Star sirius() {
  marivolt::StarRequest q;
  q.ly = 8.7;
  q.vmag = -1.42;
  q.type = "A1";
  q.cls = "V";
  q.chemistry = "schwarzschild";
  return marivolt::build_star(q)->star;
}

double seconds() {
  const char* text = std::getenv("MARIVOLT_SERVE_BENCH_SECONDS");
  return text != nullptr ? std::atof(text) : 20.0;
}

void BM_EngineScanWithZams(benchmark::State& state) {
  static const marivolt::Star star = sirius();
  for (auto _ : state) {
    const marivolt::ScanResult result = marivolt::scan(star);
    benchmark::DoNotOptimize(marivolt::find_zams(result).distance_ly);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EngineScanWithZams)->Threads(1)->Threads(8)->Threads(64)->Threads(256)->UseRealTime();

// The same request through the server's parser, checks, router and JSON writer, with no
// socket: what a request costs beyond the engine before the network and the scheduler.
void BM_HandleScan(benchmark::State& state) {
  static marivolt::web::WebApp app(marivolt::web::WebConfig{});
  const std::string request =
      std::string("GET ") + kQuery + " HTTP/1.1\r\nHost: 127.0.0.1:8080\r\n\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(marivolt::web::answerbytes(app, request));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HandleScan)->Threads(1)->Threads(8)->Threads(64)->UseRealTime();

// The server, started once for every client count, stopped at the end of the program.
class ServerProcess {
 public:
  ServerProcess() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) throw std::runtime_error("cannot find the benchmark's own folder");
    self[n] = '\0';
    std::string exe(self);
    exe = exe.substr(0, exe.rfind('/')) + "/marivolt";
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDERR_FILENO);  // the request log
      ::execl(exe.c_str(), exe.c_str(), "serve", "--port", "0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    std::string line;
    char c;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const std::size_t colon = line.rfind(':');
    if (line.rfind("http://127.0.0.1:", 0) != 0 || colon == std::string::npos)
      throw std::runtime_error("the server did not start: " + exe);
    port_ = std::atoi(line.c_str() + colon + 1);
  }
  ~ServerProcess() {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  int port() const { return port_; }
  // VmHWM: the most resident memory the server has had, MiB.
  double peakrssmib() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string key;
    while (status >> key) {
      if (key == "VmHWM:") {
        double kib = 0;
        status >> kib;
        return kib / 1024.0;
      }
      status.ignore(1 << 20, '\n');
    }
    return 0;
  }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

ServerProcess& server() {
  static ServerProcess s;
  return s;
}

// One kept-alive connection that asks the same request over and over.
class Client {
 public:
  explicit Client(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
      throw std::runtime_error("cannot connect");
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    request_ = std::string("GET ") + kQuery +
               " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  }
  ~Client() { ::close(fd_); }

  // One request and its whole response; false when the answer is not a 200.
  bool ask() {
    if (::send(fd_, request_.data(), request_.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request_.size()))
      return false;
    std::size_t headend = std::string::npos, length = 0;
    for (;;) {
      if (headend == std::string::npos) {
        headend = buffer_.find("\r\n\r\n");
        if (headend != std::string::npos) {
          const std::size_t at = buffer_.find("Content-Length: ");
          if (at == std::string::npos || at > headend) return false;
          length = std::strtoul(buffer_.c_str() + at + 16, nullptr, 10);
          headend += 4;
        }
      }
      if (headend != std::string::npos && buffer_.size() >= headend + length) {
        const bool ok = buffer_.compare(0, 12, "HTTP/1.1 200") == 0;
        buffer_.erase(0, headend + length);
        return ok;
      }
      char chunk[65536];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return false;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
  std::string request_, buffer_;
};

std::mutex latenciesmutex;
std::vector<double> latencies;  // ms, of every client of one run
std::unique_ptr<std::barrier<>> finished;

void BM_ServeScan(benchmark::State& state) {
  Client client(server().port());
  std::vector<double> mine;
  mine.reserve(1 << 16);
  long failures = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!client.ask()) ++failures;
    mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  {
    const std::lock_guard<std::mutex> lock(latenciesmutex);
    latencies.insert(latencies.end(), mine.begin(), mine.end());
  }
  finished->arrive_and_wait();
  state.SetItemsProcessed(state.iterations());
  state.counters["failures"] = static_cast<double>(failures);
  if (state.thread_index() == 0) {
    std::vector<double> all = latencies;
    std::sort(all.begin(), all.end());
    auto at = [&](double q) {
      return all.empty() ? 0.0 : all[static_cast<std::size_t>(q * (all.size() - 1))];
    };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["server_peak_rss_mib"] = server().peakrssmib();
  }
}

void setup(const benchmark::State& state) {
  server();
  latencies.clear();
  finished = std::make_unique<std::barrier<>>(state.threads());
}

BENCHMARK(BM_ServeScan)
    ->Setup(setup)
    ->Threads(1)
    ->Threads(8)
    ->Threads(64)
    ->Threads(256)
    ->UseRealTime()
    ->MinTime(seconds());

}  // namespace
