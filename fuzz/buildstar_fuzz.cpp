// Feeds the fuzzer's bytes to the star's builders as arbitrary field values: the input is one
// line per field of StarRequest, in its order (name, ly, pc, parallax, parallax_mas, au, range,
// structure, vmag, teff, type, class, chemistry, x, y, cno). An empty line leaves the field
// out; a number line is read by strtod (so nan, inf, hexadecimal and denormals arrive too), or
// taken as the raw bits of a double when it is '#' and eight bytes. A star that builds is
// scanned and its ZAMS distance searched; a refusal must name a field and say something.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "marivolt/scan.hpp"
#include "marivolt/star.hpp"

namespace {

std::optional<double> number(std::string_view line) {
  if (line.empty()) return std::nullopt;
  if (line.size() == 9 && line[0] == '#') {
    double d = 0;
    std::memcpy(&d, line.data() + 1, sizeof d);
    return d;
  }
  const std::string text(line);
  return std::strtod(text.c_str(), nullptr);
}

std::optional<std::string> text(std::string_view line) {
  if (line.empty()) return std::nullopt;
  if (line == "\"\"") return std::string();  // an empty text, as a front end may pass
  return std::string(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> lines;
  while (lines.size() < 16) {
    const std::size_t end = input.find('\n');
    lines.push_back(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  lines.resize(16);
  marivolt::StarRequest r;
  r.name = text(lines[0]);
  r.ly = number(lines[1]);
  r.pc = number(lines[2]);
  r.parallax = number(lines[3]);
  r.parallax_mas = number(lines[4]);
  r.au = number(lines[5]);
  r.range = number(lines[6]);
  r.structure = number(lines[7]);
  r.vmag = number(lines[8]);
  r.teff = number(lines[9]);
  r.type = text(lines[10]);
  r.cls = text(lines[11]);
  r.chemistry = text(lines[12]);
  r.x = number(lines[13]);
  r.y = number(lines[14]);
  r.cno = number(lines[15]);

  const marivolt::Result<marivolt::BuiltStar> built = marivolt::build_star(r);
  if (!built) {
    const marivolt::FieldError& e = built.error();
    if (e.field.empty() || e.message().size() <= e.field.size()) std::abort();
    return 0;
  }
  const marivolt::ScanResult result = marivolt::scan(built->star);
  const marivolt::Zams zams = marivolt::find_zams(result);
  (void)zams;
  return 0;
}
