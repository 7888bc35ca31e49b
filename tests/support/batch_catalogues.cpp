#include "support/batch_catalogues.hpp"

#include <filesystem>

#include "rows/catalogue.hpp"

namespace marivolt::testing {

std::string starscsv() {
  return (std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data" /
          "stars.csv")
      .string();
}

std::string mixedcatalogue(int rows, bool withbad) {
  static const char* const kinds[] = {
      "Sirius,8.7,,,,-1.42,A1,V,,,,,\"bright, near\"",
      "Sun,,,,1,-26.74,G2,,,,,,the Sun",
      "Vega,,7.67,,,0.03,A0,V,,schwarzschild,,,",
      "Altair,,,194.95,,0.77,A7,,,,1.5,10,",
      "Aldebaran,68,,,,0.86,K5,III,,,,,giant",
      "Proxima,4.2,,,,11.05,M5.5,V,,brask,,,",
      "Hot,30,,,,4.1,,,9000,,3.5,20,by temperature",
      "Cool,12,,,,6.5,,,4000,experimental,,1,",
      "Rigel,1400,,,,0.12,B8,I,,clayton,,0.1,supergiant",
      "Sirius B,8.6,,,,8.3,A,VII,,,,,white dwarf",
      "Limit,1000000,,,,-20,O5,I,,,,,beyond the luminosity limit",
  };
  static const char* const bad[] = {
      "Bad vmag,8.7,,,,bright,A1,,,,,,",
      "Two distances,8.7,2.6,,,1,A1,,,,,,",
      "Bad type,8.7,,,,1,Q7,,,,,,",
  };
  std::string text =
      "name,ly,pc,parallax_mas,au,vmag,type,class,teff,chemistry,structure,range,note\n";
  for (int i = 0; i < rows; ++i) {
    if (withbad && i % 17 == 16) {
      text += bad[(i / 17) % 3];
    } else {
      text += kinds[i % 11];
    }
    text += '\n';
  }
  return text;
}

Table readcsv(const std::string& text, std::vector<std::string>* header) {
  StringSource source(text);
  CatalogueReader reader(source);
  CatalogueRecord r;
  Table table;
  if (!reader.next(r)) return table;
  const std::vector<std::string> names = r.cells;
  if (header != nullptr) *header = names;
  while (reader.next(r)) {
    std::map<std::string, std::string> row;
    for (std::size_t i = 0; i < names.size() && i < r.cells.size(); ++i) row[names[i]] = r.cells[i];
    table.push_back(std::move(row));
  }
  return table;
}

}  // namespace marivolt::testing
