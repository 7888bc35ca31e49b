// What a user would see of an SVG document: whether it parses as XML (Python's parser), its
// texts, and how a real renderer (rsvg-convert) draws it: the PNG's size, how many pixels are
// not background, and how many are near each of a few colours.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace marivolt::test {

struct SvgRender {
  bool xml = false;
  std::string xmlerror;
  std::string root;  // tag of the root element, with its namespace
  std::string viewbox;
  std::string title;
  std::vector<std::string> texts;     // the character data of every <text>
  std::vector<std::string> external;  // elements that could load something from outside
  int rsvgstatus = -1;
  std::string rsvgerror;
  bool png = false;
  int width = 0, height = 0;
  long nonwhite = 0;
  std::map<std::string, long> colours;  // "#0072B2" -> pixels within a small distance of it

  bool hastext(const std::string& fragment) const;  // some <text> contains the fragment
  std::string alltext() const;
};

// Writes `svg` to a temporary file, parses and renders it, and removes the files again.
SvgRender rendersvg(const std::string& svg, const std::vector<std::string>& colours);

}  // namespace marivolt::test
