#include "web/multipart.hpp"

#include "io/ascii_case.hpp"

namespace marivolt::web {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::string> headerparameter(std::string_view value, std::string_view parameter) {
  // Skip the leading token (the media type or the disposition).
  std::size_t pos = value.find(';');
  while (pos != std::string_view::npos) {
    std::string_view rest = value.substr(pos + 1);
    const std::size_t eq = rest.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    const std::string key = asciilower(std::string(trimmed(rest.substr(0, eq))));
    rest = rest.substr(eq + 1);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    std::string text;
    std::size_t used = 0;
    if (!rest.empty() && rest.front() == '"') {
      std::size_t i = 1;
      for (; i < rest.size() && rest[i] != '"'; ++i) {
        if (rest[i] == '\\' && i + 1 < rest.size()) ++i;
        text += rest[i];
      }
      if (i >= rest.size()) return std::nullopt;  // no closing quote
      used = i + 1;
    } else {
      used = rest.find(';');
      if (used == std::string_view::npos) used = rest.size();
      text = std::string(trimmed(rest.substr(0, used)));
    }
    if (key == parameter) return text;
    const std::size_t next = rest.find(';', used);
    if (next == std::string_view::npos) return std::nullopt;
    pos = static_cast<std::size_t>(rest.data() + next - value.data());
  }
  return std::nullopt;
}

std::variant<std::vector<FormPart>, std::string> parsemultipart(std::string_view contenttype,
                                                                std::string_view body) {
  const auto boundary = headerparameter(contenttype, "boundary");
  if (!boundary || boundary->empty() || boundary->size() > 70)
    return std::string("the multipart/form-data content type has no usable boundary");
  const std::string delimiter = "--" + *boundary;
  // The first boundary line may follow a preamble; every later one follows a line end.
  std::size_t at = 0;
  if (body.substr(0, delimiter.size()) != delimiter) {
    at = body.find("\r\n" + delimiter);
    if (at == std::string_view::npos) return std::string("the body has no boundary line");
    at += 2;
  }
  std::vector<FormPart> parts;
  const std::string next = "\r\n" + delimiter;
  for (;;) {
    at += delimiter.size();
    if (body.substr(at, 2) == "--") return parts;  // the closing boundary
    // Transport padding, then the line end.
    while (at < body.size() && (body[at] == ' ' || body[at] == '\t')) ++at;
    if (body.substr(at, 2) != "\r\n") return std::string("a boundary line does not end in CRLF");
    at += 2;
    const std::size_t headend = body.find("\r\n\r\n", at);
    const std::size_t end = body.find(next, at);
    if (end == std::string_view::npos)
      return std::string("the body ends before its closing boundary");
    FormPart part;
    bool named = false;
    if (body.substr(at, 2) == "\r\n") {
      if (end < at + 2) return std::string("a part has no blank line after its headers");
      part.content = body.substr(at + 2, end - at - 2);
    } else if (headend != std::string_view::npos && headend < end) {
      std::string_view headers = body.substr(at, headend - at);
      while (!headers.empty()) {
        const std::size_t eol = headers.find("\r\n");
        const std::string_view line = headers.substr(0, eol);
        headers = eol == std::string_view::npos ? std::string_view() : headers.substr(eol + 2);
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return std::string("a part's header has no colon");
        if (asciilower(std::string(trimmed(line.substr(0, colon)))) != "content-disposition")
          continue;
        const std::string_view value = trimmed(line.substr(colon + 1));
        const auto name = headerparameter(value, "name");
        if (!name) return std::string("a part's Content-Disposition has no name");
        part.name = *name;
        part.filename = headerparameter(value, "filename");
        named = true;
      }
      part.content = body.substr(headend + 4, end - headend - 4);
    } else {
      return std::string("a part has no blank line after its headers");
    }
    if (!named) return std::string("a part has no Content-Disposition header");
    parts.push_back(std::move(part));
    at = end + 2;
  }
}

}  // namespace marivolt::web
