/*
 * Checks a plot by really drawing it: the SVG and a Python script are written to a temporary
 * folder, the script parses the XML, renders a PNG with rsvg-convert and counts pixels, and its
 * single JSON object is copied into an SvgRender. Bad XML or a failed rendering is reported
 * through fields of the result, so tests can assert on it. The drawing needs /usr/bin/python3, PIL
 * and rsvg-convert on the machine.
 */
#include "support/svg_render.hpp"

#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

namespace marivolt::test {

namespace {

// Parses with xml.etree, renders with rsvg-convert, counts pixels with PIL; prints one JSON
// object. Debian's own Python, which has PIL (a dependency of python3-matplotlib).
constexpr const char* kScript = R"PY(
import json, subprocess, sys
import xml.etree.ElementTree as ET
path, colours = sys.argv[1], sys.argv[2:]
ns = '{http://www.w3.org/2000/svg}'
out = {'xml': False, 'texts': [], 'external': []}
try:
    root = ET.parse(path).getroot()
    out['xml'] = True
    out['root'] = root.tag
    out['viewbox'] = root.get('viewBox') or ''
    title = root.find(ns + 'title')
    out['title'] = ''.join(title.itertext()) if title is not None else ''
    out['texts'] = [''.join(t.itertext()) for t in root.iter(ns + 'text')]
    for el in root.iter():
        local = el.tag.split('}')[-1]
        if local in ('image', 'script', 'foreignObject', 'style', 'use', 'a') or \
           any(k.endswith('href') for k in el.attrib):
            out['external'].append(local)
except ET.ParseError as e:
    out['xmlerror'] = str(e)
png = path + '.png'
r = subprocess.run(['rsvg-convert', '-b', 'white', '-o', png, path], capture_output=True, text=True)
out['rsvg'] = r.returncode
out['rsvgerror'] = r.stderr
out['colours'] = {}
if r.returncode == 0:
    data = open(png, 'rb').read()
    out['png'] = data[:8] == b'\x89PNG\r\n\x1a\n' and data[12:16] == b'IHDR'
    out['width'] = int.from_bytes(data[16:20], 'big')
    out['height'] = int.from_bytes(data[20:24], 'big')
    from PIL import Image
    counts = Image.open(png).convert('RGB').getcolors(1 << 24)
    out['nonwhite'] = sum(n for n, c in counts if c != (255, 255, 255))
    for hexcolour in colours:
        want = tuple(int(hexcolour[i:i + 2], 16) for i in (1, 3, 5))
        out['colours'][hexcolour] = sum(
            n for n, c in counts if max(abs(a - b) for a, b in zip(c, want)) <= 12)
print(json.dumps(out))
)PY";

// Returns the command's standard output only; its exit status is dropped, so a failing command is
// noticed by what it printed.
std::string run(const std::string& command) {
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string out;
  std::array<char, 4096> buffer;
  std::size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
  ::pclose(pipe);
  return out;
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  // Inside single quotes the shell takes everything literally except the quote itself, so that one
  // closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace

// The fragment must lie within one text element; words split over two elements are not found.
bool SvgRender::hastext(const std::string& fragment) const {
  for (const std::string& t : texts)
    if (t.find(fragment) != std::string::npos) return true;
  return false;
}

std::string SvgRender::alltext() const {
  std::string all;
  for (const std::string& t : texts) all += t + "\n";
  return all;
}

SvgRender rendersvg(const std::string& svg, const std::vector<std::string>& colours) {
  namespace fs = std::filesystem;
  std::string dirtemplate = (fs::temp_directory_path() / "marivolt-svg-XXXXXX").string();
  if (!::mkdtemp(dirtemplate.data())) throw std::runtime_error("mkdtemp failed");
  const fs::path dir = dirtemplate;
  const fs::path file = dir / "plot.svg", script = dir / "render.py";
  // The unnamed stream closes at the end of the statement, so the file is fully written before
  // Python opens it.
  std::ofstream(file, std::ios::binary) << svg;
  std::ofstream(script) << kScript;
  std::string command = "/usr/bin/python3 " + quoted(script.string()) + " " + quoted(file.string());
  // Each colour must have the form #rrggbb, since the script reads the hex pairs at positions 1, 3
  // and 5. Pixels up to 12 away in each channel count as well: for #102030, red may run from 4 to
  // 28.
  for (const std::string& c : colours) command += " " + quoted(c);
  const std::string output = run(command);
  fs::remove_all(dir);

  SvgRender r;
  // Throws when the script printed no valid JSON, for instance when Python could not start.
  const nlohmann::json j = nlohmann::json::parse(output);
  // at() is for keys the script sets on every path. The keys read with value() and a default
  // include those that exist only after a successful parse or rendering, or only after a parse
  // error.
  r.xml = j.at("xml");
  r.xmlerror = j.value("xmlerror", "");
  r.root = j.value("root", "");
  r.viewbox = j.value("viewbox", "");
  r.title = j.value("title", "");
  r.texts = j.at("texts").get<std::vector<std::string>>();
  r.external = j.at("external").get<std::vector<std::string>>();
  r.rsvgstatus = j.at("rsvg");
  r.rsvgerror = j.value("rsvgerror", "");
  r.png = j.value("png", false);
  r.width = j.value("width", 0);
  r.height = j.value("height", 0);
  r.nonwhite = j.value("nonwhite", 0L);
  // Keys are the colour strings as passed in. After a failed rendering the map is empty, which
  // differs from a colour present with a count of 0.
  for (const auto& [k, v] : j.at("colours").items()) r.colours[k] = v.get<long>();
  return r;
}

}  // namespace marivolt::test
