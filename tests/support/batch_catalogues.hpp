// Catalogues for the batch tests: the shipped data/stars.csv, generated mixed catalogues, and
// the output of a batch run read back as rows of named cells.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace marivolt::testing {

// The path of data/stars.csv in the source tree.
std::string starscsv();

// `rows` rows cycling through stars of every kind: distances in each unit, types and
// temperatures, chemistries, structures, ranges, with a bad row and a luminosity-limit row
// now and then. Header: name,ly,pc,parallax_mas,au,vmag,type,class,teff,chemistry,structure,
// range,note.
std::string mixedcatalogue(int rows, bool withbad = true);

using Table = std::vector<std::map<std::string, std::string>>;
// CSV text (a header and rows) as rows keyed by column name; the header in `header`.
Table readcsv(const std::string& text, std::vector<std::string>* header = nullptr);

}  // namespace marivolt::testing
