#include "web/raw_request.hpp"

#include <boost/asio/buffer.hpp>
#include <sstream>

namespace marivolt::web {

unsigned parsefailurestatus(const boost::system::error_code& error) {
  if (error == http::error::header_limit) return 431;
  if (error == http::error::body_limit) return 413;
  return 400;
}

std::string parsefailureproblem(const boost::system::error_code& error) {
  if (error == http::error::header_limit) return "the request's headers are over 16 KiB";
  if (error == http::error::body_limit) return "the request's body is over the upload limit";
  return "the request cannot be read: " + error.message();
}

std::string answerbytes(WebApp& app, std::string_view bytes, std::vector<unsigned>* statuses) {
  std::ostringstream out;
  auto note = [&](const Response& response) {
    if (statuses != nullptr) statuses->push_back(response.result_int());
  };
  while (!bytes.empty()) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(kHeaderLimit));
    parser.body_limit(app.config().maxupload);
    parser.eager(true);
    boost::system::error_code ec;
    bool checked = false;
    while (!parser.is_done()) {
      const std::size_t used = parser.put(boost::asio::buffer(bytes.data(), bytes.size()), ec);
      bytes.remove_prefix(used);
      if (ec == http::error::need_more) {
        if (bytes.empty()) return out.str();
        if (used == 0) return out.str();
        ec = {};
        continue;
      }
      if (ec) {
        const Response failure = app.failure(parsefailurestatus(ec), parsefailureproblem(ec));
        note(failure);
        out << failure;
        return out.str();
      }
      if (!checked && parser.is_header_done()) {
        checked = true;
        if (auto refused = app.precheck(parser.get().base())) {
          note(*refused);
          out << *refused;
          return out.str();
        }
      }
      if (used == 0 && !parser.is_done()) return out.str();
    }
    const Request request = parser.release();
    const Response response = app.handle(request);
    note(response);
    out << response;
    if (!response.keep_alive()) break;
  }
  return out.str();
}

}  // namespace marivolt::web
