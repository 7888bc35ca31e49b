// The web server's answers without a socket: the Host rules for each kind of bound address,
// a stopped server, and requests cut anywhere (the parser's limits and partial input).
#include <gtest/gtest.h>

#include <string>

#include "web/multipart.hpp"
#include "web/raw_request.hpp"
#include "web/web_app.hpp"

namespace marivolt::web {
namespace {

// Reads the three digits after the nine characters of "HTTP/1.1 ". Anything else at the start
// gives -1, which matches no expected status.
int statusof(const std::string& answer) {
  if (answer.compare(0, 9, "HTTP/1.1 ") != 0) return -1;
  return std::stoi(answer.substr(9, 3));
}

// The blank line completes the request, so joining two results gives two requests sent back to
// back on one connection.
std::string get(const std::string& host, const std::string& path = "/api/fields") {
  return "GET " + path + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
}

TEST(WebAppHost, TheBoundAddressDecidesWhichNamesAreAnswered) {
  struct Case {
    std::string bound;
    std::vector<std::string> allow;
    std::string host;
    int status;
  };
  // 421 refuses a Host that the server does not answer for. Ports and letter case make no
  // difference. With a wildcard bind and a list of names, localhost is still answered, but the
  // wildcard address itself is not. The last row shows that a name must match in full: beginning
  // with an allowed one is not enough.
  const Case cases[] = {
      {"127.0.0.1", {}, "127.0.0.1:8080", 200},
      {"127.0.0.1", {}, "evil.example", 421},
      {"127.0.0.1", {}, "[::1]", 200},
      {"127.0.0.2", {}, "127.0.0.2:99", 200},
      {"127.0.0.2", {}, "127.0.0.3", 421},
      {"::1", {}, "[::1]:8080", 200},
      // A wildcard bind answers any name, unless names are given.
      {"0.0.0.0", {}, "evil.example", 200},
      {"::", {}, "box.lan:8080", 200},
      {"0.0.0.0", {"box.lan"}, "box.lan:8080", 200},
      {"0.0.0.0", {"box.lan"}, "BOX.LAN", 200},
      {"0.0.0.0", {"box.lan"}, "localhost", 200},
      {"0.0.0.0", {"box.lan"}, "0.0.0.0", 421},
      {"0.0.0.0", {"box.lan"}, "evil.example", 421},
      {"127.0.0.1", {"box.lan"}, "box.lan.evil.example", 421},
  };
  for (const Case& c : cases) {
    WebConfig config;
    config.host = c.bound;
    config.allowhosts = c.allow;
    // The configuration goes in through the constructor, so every row needs an app of its own.
    WebApp app(config);
    EXPECT_EQ(statusof(answerbytes(app, get(c.host))), c.status) << c.bound << " " << c.host;
  }
}

TEST(WebAppStop, AStoppedServerAnswers503AndCloses) {
  WebApp app(WebConfig{});
  // Shows that the same request succeeds before the stop, so the 503 below comes from stop().
  EXPECT_EQ(statusof(answerbytes(app, get("localhost"))), 200);
  app.stop();
  const std::string answer = answerbytes(app, get("localhost") + get("localhost"));
  EXPECT_EQ(statusof(answer), 503);
  // Searching from position 1 skips the first status line; a second would mean that the other
  // request was answered too.
  EXPECT_EQ(answer.find("HTTP/1.1", 1), std::string::npos) << "closed after the first";
}

TEST(WebAppSamples, AScanDrawsNoMoreThanTheServerAllows) {
  WebConfig config;
  config.maxsamples = 50;
  WebApp app(config);
  const std::string star = "/api/scan?ly=8.7&ly_error=0.1&vmag=1&type=A1&format=json&samples=";
  // The limit is inclusive: 50 samples pass and 51 are refused.
  EXPECT_EQ(statusof(answerbytes(app, get("localhost", star + "50"))), 200);
  const std::string refused = answerbytes(app, get("localhost", star + "51"));
  EXPECT_EQ(statusof(refused), 400);
  EXPECT_NE(refused.find("samples: 51 is more than this server draws for one request (at most 50"),
            std::string::npos)
      << refused;
  // The default allows a thousand times the engine's default and no more than a tenth of its
  // own limit.
  EXPECT_EQ(WebConfig{}.maxsamples, 100000);
}

TEST(WebAppRaw, KeepAliveAnswersEachRequestAndStopsAtACutOne) {
  WebApp app(WebConfig{});
  const std::string two = get("localhost") + get("localhost", "/nothing");
  // The third request breaks off inside its path, so it must add no answer to the two before it.
  const std::string answer = answerbytes(app, two + "GET /api/fi");
  ASSERT_EQ(statusof(answer), 200);
  const std::size_t second = answer.find("HTTP/1.1 ", 1);
  ASSERT_NE(second, std::string::npos);
  // The 404 for the unknown path proves that the second answer belongs to the second request and
  // that the connection outlived the first.
  EXPECT_EQ(statusof(answer.substr(second)), 404);
  EXPECT_EQ(answer.find("HTTP/1.1 ", second + 1), std::string::npos);
}

TEST(Multipart, PartsAndRefusals) {
  const std::string type = "multipart/form-data; boundary=\"a b\"";
  // Covers text before the first boundary, escaped quotes in a filename, an unquoted name and an
  // empty part. The line break before a boundary belongs to the boundary, so the first content
  // ends at "1,2" without one.
  const std::string body =
      "preamble\r\n--a b\r\nContent-Disposition: form-data; name=\"catalogue\"; "
      "filename=\"dir/x \\\"q\\\".csv\"\r\nContent-Type: text/csv\r\n\r\nly,vmag\r\n1,2\r\n"
      "--a b\r\nContent-Disposition: form-data; name=other\r\n\r\n\r\n--a b--\r\n";
  const auto parts = parsemultipart(type, body);
  // std::get below would throw if the parser had returned its error string, so the test stops here
  // first.
  ASSERT_TRUE(std::holds_alternative<std::vector<FormPart>>(parts));
  const auto& p = std::get<std::vector<FormPart>>(parts);
  ASSERT_EQ(p.size(), 2u);
  EXPECT_EQ(p[0].name, "catalogue");
  EXPECT_EQ(p[0].filename.value_or(""), "dir/x \"q\".csv");
  EXPECT_EQ(p[0].content, "ly,vmag\r\n1,2");
  EXPECT_EQ(p[1].name, "other");
  EXPECT_EQ(p[1].content, "");
  // In turn: no boundary parameter, no closing boundary, a disposition without a name, no
  // disposition header, a part cut short before its content, and a body without a boundary.
  const std::pair<std::string, std::string> bad[] = {
      {"multipart/form-data", body},
      {type, "--a b\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\nno end"},
      {type, "--a b\r\nContent-Disposition: form-data\r\n\r\nx\r\n--a b--"},
      {type, "--a b\r\nX: y\r\n\r\nx\r\n--a b--"},
      {type, "--a b\r\n\r\n--a b--"},
      {type, "nothing"},
  };
  for (const auto& [t, b] : bad)
    EXPECT_TRUE(std::holds_alternative<std::string>(parsemultipart(t, b))) << b;
}

}  // namespace
}  // namespace marivolt::web
