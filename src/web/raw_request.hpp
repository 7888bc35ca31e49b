// Requests as bytes, answered as the server answers them but with no socket: Beast's parser
// with the server's limits, the header checks, the router. For the fuzz target and the tests
// of malformed input.
#pragma once

#include <boost/system/error_code.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "web/web_app.hpp"

namespace marivolt::web {

// The status for a request Beast's parser refused: 431 headers too large, 413 body too large,
// else 400.
unsigned parsefailurestatus(const boost::system::error_code& error);
std::string parsefailureproblem(const boost::system::error_code& error);

// A reply's bytes as the server sends them (a stored result inflated unless sent as gzip).
std::string replybytes(const Reply& reply);

// Reads `bytes` as requests one after another and returns the responses' bytes; stops after a
// response that closes the connection or when the bytes end inside a request. `statuses`, if
// given, gets each response's status in turn.
std::string answerbytes(WebApp& app, std::string_view bytes,
                        std::vector<unsigned>* statuses = nullptr);

}  // namespace marivolt::web
