#include "web/raw_request.hpp"

#include <algorithm>
#include <boost/asio/buffer.hpp>
#include <optional>
#include <sstream>

namespace marivolt::web {

unsigned parsefailurestatus(const boost::system::error_code& error) {
  if (error == http::error::header_limit) return 431;
  if (error == http::error::body_limit) return 413;
  return 400;
}

std::string parsefailureproblem(const boost::system::error_code& error) {
  if (error == http::error::header_limit) return "the request's headers are over 16 KiB";
  if (error == http::error::body_limit)
    return "the request's body is over the limit (serve --max-scan-body; a catalogue: "
           "--max-upload)";
  return "the request cannot be read: " + error.message();
}

std::string replybytes(const Reply& reply) {
  std::ostringstream out;
  if (!reply.stored) {
    out << reply.response;
    return out.str();
  }
  // The head as the server writes it, then the stored body (unless HEAD).
  Response head = reply.response;
  http::response_serializer<http::string_body> serializer(head);
  boost::system::error_code ec;
  serializer.split(true);
  while (!serializer.is_header_done()) {
    serializer.next(ec, [&](boost::system::error_code&, const auto& buffers) {
      for (const auto& b : boost::beast::buffers_range_ref(buffers))
        out.write(static_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
      serializer.consume(boost::beast::buffer_bytes(buffers));
    });
  }
  if (!reply.head) {
    if (reply.gzip) {
      for (const std::string& block : reply.stored->blocks()) out << block;
    } else {
      out << gunzip(*reply.stored);
    }
  }
  return out.str();
}

std::string answerbytes(WebApp& app, std::string_view bytes, std::vector<unsigned>* statuses) {
  std::ostringstream out;
  auto note = [&](const Response& response) {
    if (statuses != nullptr) statuses->push_back(response.result_int());
  };
  while (!bytes.empty()) {
    http::request_parser<http::string_body> parser;
    parser.header_limit(static_cast<std::uint32_t>(kHeaderLimit));
    parser.body_limit(std::max(app.config().maxupload, app.config().maxscanbody));
    boost::system::error_code ec;
    std::optional<Admission> admission;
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
      if (!admission && parser.is_header_done()) {
        auto admitted = app.admit(parser.get().base());
        if (auto* refused = std::get_if<Response>(&admitted)) {
          note(*refused);
          out << *refused;
          return out.str();
        }
        admission = std::get<Admission>(std::move(admitted));
        if (!parser.content_length()) parser.body_limit(admission->bodylimit);
      }
      if (used == 0 && !parser.is_done()) return out.str();
    }
    Request request = parser.release();
    const Reply reply = app.handle(request, admission ? admission->hold : nullptr);
    note(reply.response);
    out << replybytes(reply);
    if (!reply.response.keep_alive()) break;
  }
  return out.str();
}

}  // namespace marivolt::web
