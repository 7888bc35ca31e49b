// The catalogue files' readers: what each form's header gives (names, units), the rows as
// text cells, the layouts of VizieR and ECSV, compressed input told by its first bytes, and
// the columns' fields by name, unit and --map.
#include "rows/catalogue_input.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "marivolt/fields.hpp"
#include "rows/batch_row.hpp"

namespace marivolt {
namespace {

using Strings = std::vector<std::string>;

// Hands out the text a few bytes at a time, as a pipe may.
class TrickleSource : public ByteSource {
 public:
  TrickleSource(std::string text, std::size_t step) : text_(std::move(text)), step_(step) {}
  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, step_, text_.size() - pos_});
    text_.copy(buffer, n, pos_);
    pos_ += n;
    return n;
  }

 private:
  std::string text_;
  std::size_t step_, pos_ = 0;
};

struct Read {
  InputFormat format = InputFormat::automatic;
  Strings names, units;
  std::vector<Strings> rows;
  std::vector<long> lines;
  Strings notes;
};

Read readall(const std::string& text, const InputOptions& options = {}, std::size_t step = 1 << 20,
             const std::string& name = "stars") {
  const std::unique_ptr<CatalogueStream> s =
      opencatalogue(std::make_unique<TrickleSource>(text, step), name, options);
  Read r;
  r.format = s->format();
  for (const InputColumn& c : s->columns()) {
    r.names.push_back(c.name);
    r.units.push_back(c.unit);
  }
  CatalogueRecord record;
  long index = 0;
  while (s->next(record)) {
    EXPECT_EQ(record.index, ++index);
    r.rows.push_back(record.cells);
    r.lines.push_back(record.line);
  }
  r.notes = s->notes();
  return r;
}

// The refusal of opening `text`, or "" when it opens.
std::string refusal(const std::string& text, const InputOptions& options = {},
                    const std::string& name = "stars") {
  try {
    readall(text, options, 1 << 20, name);
  } catch (const NotACatalogue& e) {
    return e.what();
  }
  return {};
}

const char kVizier[] =
    "#\n#   VizieR Astronomical Server vizier.cds.unistra.fr\n#INFO\t-out.max=50\t\n\n"
    "#RESOURCE=yCat_1239\n#Table\tI_239_hip_main:\n"
    "#Column\tHIP\t(I6)\tIdentifier (HIP number) (H1)\t[ucd=meta.id;meta.main]\n"
    "#Column\tPlx\t(F7.2)\t? Trigonometric parallax (H11)\t[ucd=pos.parallax.trig]\n"
    "HIP   \tVmag \tPlx    \tSpType\n"
    "      \tmag  \tmas    \t      \n"
    "------\t-----\t-------\t------\n"
    " 32349\t-1.44\t 379.21\tA1V   \n"
    " 71683\t     \t 742.12\tG2V   \n"
    "\n"
    "#Table\tI_239_h_dm_com:\n#Column\tCCDM\t(A10)\tCCDM identifier\n"
    "CCDM\tHIP\n\t\n----\t---\n00014+3937\t   159\n"
    "#END#\n";

TEST(CatalogueInput, ReadsVizierLayoutsWithTheirUnitsInEverySizeOfPiece) {
  for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
    SCOPED_TRACE(step);
    const Read r = readall(kVizier, {}, step);
    EXPECT_EQ(r.format, InputFormat::vizier);
    EXPECT_EQ(r.names, (Strings{"HIP", "Vmag", "Plx", "SpType"}));
    EXPECT_EQ(r.units, (Strings{"", "mag", "mas", ""}));
    EXPECT_EQ(r.rows, (std::vector<Strings>{{"32349", "-1.44", "379.21", "A1V"},
                                            {"71683", "", "742.12", "G2V"}}));
    EXPECT_EQ(r.lines, (std::vector<long>{12, 13}));
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].find("more than one table"), std::string::npos) << r.notes[0];
  }
  InputOptions second;
  second.table = 2;
  const Read two = readall(kVizier, second);
  EXPECT_EQ(two.names, (Strings{"CCDM", "HIP"}));
  EXPECT_EQ(two.rows, (std::vector<Strings>{{"00014+3937", "159"}}));
  EXPECT_TRUE(two.notes.empty());
  // Forced as CSV, the units and dashes rows are rows.
  InputOptions csv;
  csv.format = InputFormat::csv;
  EXPECT_EQ(readall(kVizier, csv).rows.size(), 11u);
}

TEST(CatalogueInput, RefusesWhatIsNotATableWithItsReason) {
  InputOptions third, vizier, ecsv, fits, votable;
  third.table = 3;
  vizier.format = InputFormat::vizier;
  ecsv.format = InputFormat::ecsv;
  fits.format = InputFormat::fits;
  votable.format = InputFormat::votable;
  struct Case {
    std::string text;
    InputOptions options;
    std::string name, refusal;
  };
  const Case cases[] = {
      {kVizier, third, "stars", "--table 3: the file holds 2 tables"},
      {"#INFO\tError=No catalogue or table was specified or found.\t\n",
       {},
       "stars",
       "VizieR answered with an error: No catalogue or table was specified or found."},
      {"name,ly,vmag,type\nSirius,8.7,-1.42,A1\n", vizier, "stars",
       "line 2: no row of dashes under the column names"},
      {"name,ly,vmag,type\nSirius,8.7,-1.42,A1\n", ecsv, "stars",
       "it is not ECSV: its first line is not # %ECSV 1.0"},
      {"name,ly\n", fits, "stars", "it is not a FITS file"},
      {"name,ly\n", votable, "stars", "it is not a VOTable"},
      {"name,ly\n", {}, "stars.fits", "its name says FITS"},
      {"# only a comment\n", {}, "stars", "it holds only comment lines (a header row is needed)"},
      {"", {}, "stars", "it is empty (a header row is needed)"},
      {"# %ECSV 1.0\n# ---\n# datatype:\n# - {name: a, datatype: float64}\nb\n1\n",
       {},
       "stars",
       "its header row does not name the columns its ECSV header declares"},
      {"# %ECSV 1.0\n# ---\n# datatype: [\nb\n1\n", {}, "stars", "its ECSV header is not YAML"},
      {"<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE></RESOURCE></VOTABLE>\n",
       {},
       "stars",
       "it holds no TABLE element"},
      {"<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE><FIELD name=\"a\" datatype=\"real\"/>",
       {},
       "stars",
       "the FIELD a has the datatype real, not one of VOTable's"},
      {"<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><INFO name=\"QUERY_STATUS\" value=\"ERROR\">"
       "Table not found</INFO></RESOURCE></VOTABLE>",
       {},
       "stars",
       "the VOTable says its query failed: Table not found"},
      {"<?xml version=\"1.0\"?>\n<VOTABLE><RESOURCE><TABLE><FIELD name=\"a\"",
       {},
       "stars",
       "line 2: not well-formed XML"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string said = refusal(c.text, c.options, c.name);
    EXPECT_NE(said.find(c.refusal), std::string::npos) << said;
  }
}

TEST(CatalogueInput, CsvTakesCommentsBeforeTheHeaderAndDropsBlanksAroundCells) {
  const Read r = readall(
      "# written by hand\n#name;ly\n name ; ly ;vmag;type\n\"  Sirius A \" ; 8.7 ;-1.42; A1\n");
  EXPECT_EQ(r.format, InputFormat::csv);
  EXPECT_EQ(r.names, (Strings{"name", "ly", "vmag", "type"}));  // told ';' by this line
  EXPECT_EQ(r.rows, (std::vector<Strings>{{"  Sirius A ", "8.7", "-1.42", "A1"}}));
  EXPECT_EQ(r.lines, (std::vector<long>{4}));
  // After the header a '#' begins a cell like any other.
  EXPECT_EQ(readall("name,ly\n#1,2\n").rows, (std::vector<Strings>{{"#1", "2"}}));
}

TEST(CatalogueInput, EcsvTypedCellsMissingAndFloat32) {
  const std::string ecsv =
      "# %ECSV 1.0\n# ---\n# delimiter: ','\n# datatype:\n"
      "# - {name: source_id, datatype: int64}\n"
      "# - {name: parallax, unit: mas, datatype: float64}\n"
      "# - {name: phot, unit: mag, datatype: float32}\n"
      "# - {name: sp_type, datatype: string}\n"
      "# meta: {note: Gaia}\n"
      "source_id,parallax,phot,sp_type\n"
      "4295806720,379.21,0.10000000149011612,A1\n"
      "4295806721,null,nan,\"G2 V\"\n"
      "4295806722,,NaN,null\n";
  const Read r = readall(ecsv, {}, 5);
  EXPECT_EQ(r.format, InputFormat::ecsv);
  EXPECT_EQ(r.units, (Strings{"", "mas", "mag", ""}));
  EXPECT_EQ(r.rows, (std::vector<Strings>{{"4295806720", "379.21", "0.1", "A1"},
                                          {"4295806721", "", "", "G2 V"},
                                          {"4295806722", "", "", ""}}));
  // Space-separated, astropy's own default, with a quoted cell holding spaces.
  const Read spaced = readall(
      "# %ECSV 1.0\n# ---\n# datatype:\n# - {name: name, datatype: string}\n"
      "# - {name: ly, unit: lyr, datatype: float64}\nname ly\n\"Sirius A\" 8.7\n\"\" 4.2\n");
  EXPECT_EQ(spaced.rows, (std::vector<Strings>{{"Sirius A", "8.7"}, {"", "4.2"}}));
  EXPECT_EQ(spaced.units, (Strings{"", "lyr"}));
}

TEST(CatalogueInput, VoTableFieldsNullsAndFloat32) {
  const std::string vot =
      "<?xml version=\"1.0\"?>\n<VOTABLE version=\"1.4\" "
      "xmlns=\"http://www.ivoa.net/xml/VOTable/v1.3\">\n"
      "<RESOURCE><TABLE>\n"
      "<FIELD name=\"HIP\" datatype=\"int\"><VALUES null=\"-1\"/></FIELD>\n"
      "<FIELD name=\"Plx\" datatype=\"double\" unit=\"mas\" ucd=\"pos.parallax\"/>\n"
      "<FIELD name=\"Vmag\" datatype=\"float\" unit=\"mag\"/>\n"
      "<FIELD name=\"SpType\" datatype=\"char\" arraysize=\"*\"/>\n"
      "<DATA><TABLEDATA>\n"
      "<TR><TD>32349</TD><TD>379.21</TD><TD>0.10000000149</TD><TD> A1V </TD></TR>\n"
      "<TR><TD>-1</TD><TD>NaN</TD><TD></TD><TD/></TR>\n"
      "</TABLEDATA></DATA></TABLE>\n<TABLE><FIELD name=\"x\" datatype=\"int\"/></TABLE>\n"
      "</RESOURCE></VOTABLE>\n";
  for (const std::size_t step : {std::size_t{3}, std::size_t{1} << 20}) {
    const Read r = readall(vot, {}, step);
    EXPECT_EQ(r.format, InputFormat::votable);
    EXPECT_EQ(r.names, (Strings{"HIP", "Plx", "Vmag", "SpType"}));
    EXPECT_EQ(r.units, (Strings{"", "mas", "mag", ""}));
    EXPECT_EQ(r.rows, (std::vector<Strings>{{"32349", "379.21", "0.1", "A1V"}, {"", "", "", ""}}));
    EXPECT_EQ(r.lines, (std::vector<long>{9, 10}));
    EXPECT_EQ(r.notes.size(), 1u);
  }
}

TEST(CatalogueInput, CompressedInputIsToldByItsFirstBytes) {
  const std::string plain = "name,ly,vmag,type\nSirius,8.7,-1.42,A1\n";
  struct Case {
    const char* name;
    std::string bytes;
    Compression compression;
  };
  const Case cases[] = {
      {"gzip",
       std::string(
           "\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\xcb\x4b\xcc\x4d\xd5\xc9\xa9\xd4\x29\xcb\x4d"
           "\x4c\xd7\x29\xa9\x2c\x48\xe5\x0a\xce\x2c\xca\x2c\x2d\xd6\xb1\xd0\x33\xd7\xd1\x35\xd4"
           "\x33\x31\xd2\x71\x34\xe4\x02\x00\xf7\x9c\x89\x6e\x26\x00\x00\x00",
           58),
       Compression::gzip},
      {"bzip2",
       std::string(
           "\x42\x5a\x68\x39\x31\x41\x59\x26\x53\x59\x81\xc0\xff\x83\x00\x00\x0e\xdf\x80\x00\x10"
           "\x00\x07\x34\xc0\x20\x00\x08\x00\x22\xa7\x5f\x20\x20\x00\x22\x80\x34\x32\x0d\x03\x42"
           "\x80\x01\xa0\x64\xc8\x18\x06\xc1\xf6\x40\x90\x95\x48\x95\x15\x11\xeb\x6d\x33\xe4\x91"
           "\xe1\x7e\x24\x5a\xcf\x27\xc5\xdc\x91\x4e\x14\x24\x20\x70\x3f\xe0\xc0",
           80),
       Compression::bzip2},
      {"xz",
       std::string(
           "\xfd\x37\x7a\x58\x5a\x00\x00\x04\xe6\xd6\xb4\x46\x02\x00\x21\x01\x16\x00\x00\x00\x74"
           "\x2f\xe5\xa3\x01\x00\x25\x6e\x61\x6d\x65\x2c\x6c\x79\x2c\x76\x6d\x61\x67\x2c\x74\x79"
           "\x70\x65\x0a\x53\x69\x72\x69\x75\x73\x2c\x38\x2e\x37\x2c\x2d\x31\x2e\x34\x32\x2c\x41"
           "\x31\x0a\x00\x00\x00\xaf\xe5\x54\xf4\x1c\x2a\x8a\xd4\x00\x01\x3e\x26\xab\x2b\x4e\xb3"
           "\x1f\xb6\xf3\x7d\x01\x00\x00\x00\x00\x04\x59\x5a",
           96),
       Compression::xz},
      {"zstd",
       std::string("\x28\xb5\x2f\xfd\x24\x26\x31\x01\x00\x6e\x61\x6d\x65\x2c\x6c\x79\x2c\x76\x6d"
                   "\x61\x67\x2c\x74\x79\x70\x65\x0a\x53\x69\x72\x69\x75\x73\x2c\x38\x2e\x37\x2c"
                   "\x2d\x31\x2e\x34\x32\x2c\x41\x31\x0a\xce\xc2\x2f\xb4",
                   51),
       Compression::zstd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compressionof(c.bytes), c.compression);
    for (const std::size_t step : {std::size_t{1}, std::size_t{1} << 20}) {
      // Named as plain CSV: the bytes decide.
      const std::unique_ptr<CatalogueStream> s =
          opencatalogue(std::make_unique<TrickleSource>(c.bytes, step), "stars.csv", {});
      EXPECT_EQ(s->compression(), c.compression);
      CatalogueRecord r;
      ASSERT_TRUE(s->next(r));
      EXPECT_EQ(r.cells, (Strings{"Sirius", "8.7", "-1.42", "A1"}));
      EXPECT_FALSE(s->next(r));
      EXPECT_EQ(s->consumed(), c.bytes.size());
    }
    // Cut short: said as the compression's error, not as a catalogue's.
    const std::string cut = c.bytes.substr(0, c.bytes.size() - 6);
    try {
      const std::unique_ptr<CatalogueStream> s =
          opencatalogue(std::make_unique<TrickleSource>(cut, 1 << 20), "stars.csv.x", {});
      CatalogueRecord r;
      while (s->next(r)) {
      }
      ADD_FAILURE() << "a cut stream read to its end";
    } catch (const NotACatalogue& e) {
      ADD_FAILURE() << e.what();
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(
          std::string(e.what()).rfind(std::string("cannot read stars.csv.x: ") + c.name + ": ", 0),
          0u)
          << e.what();
    }
  }
  EXPECT_EQ(compressionof(plain), Compression::none);
}

int fieldof(const BatchLayout& layout, std::string_view field) {
  return layout.index[*field_index(field)];
}

TEST(CatalogueColumns, UnitsMoveAColumnToTheFieldOfThatUnitOrAreRefused) {
  struct Case {
    InputColumn column;
    const char* field;    // the field it gives; nullptr: refused
    const char* refusal;  // words of the refusal
  };
  const Case cases[] = {
      {{"Plx", "mas", ""}, "parallax_mas", ""},
      {{"Plx", "", ""}, "parallax", ""},
      {{"parallax", "arcsec", ""}, "parallax", ""},
      {{"parallax", "mas", ""}, "parallax_mas", ""},
      {{"parallax_mas", "arcsec", ""}, "parallax", ""},
      {{"ly", "pc", ""}, "pc", ""},
      {{"pc", "lyr", ""}, "ly", ""},
      {{"Plx", "deg", ""},
       nullptr,
       "the column Plx is in deg, a unit parallax is not given in (arcsec or mas"},
      {{"parallax", "furlong", ""}, nullptr, "the column parallax is in furlong"},
      {{"ly", "mas", ""},
       nullptr,
       "the column ly is in mas, a unit ly is not given in (ly, pc or au"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column.name + " in " + c.column.unit);
    const std::vector<InputColumn> columns = {c.column, {"Vmag", "mag", ""}, {"type", "", ""}};
    if (c.field != nullptr) {
      const BatchLayout layout = batchlayout(columns, {});
      EXPECT_EQ(fieldof(layout, c.field), 0);
      EXPECT_EQ(fieldof(layout, "vmag"), 1);
    } else {
      try {
        batchlayout(columns, {});
        ADD_FAILURE() << "taken";
      } catch (const NotACatalogue& e) {
        EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
      }
    }
  }
  const BatchLayout errors = batchlayout({{"Plx", "mas", ""},
                                          {"e_Plx", "mas", ""},
                                          {"Vmag", "mag", ""},
                                          {"e_Vmag", "mag", ""},
                                          {"SpType", "", ""}},
                                         {});
  EXPECT_EQ(fieldof(errors, "parallax_mas_error"), 1);
  EXPECT_EQ(fieldof(errors, "vmag_error"), 3);
  ASSERT_EQ(errors.notes.size(), 1u);
  EXPECT_EQ(errors.notes[0],
            "columns: Plx -> parallax_mas (unit mas), e_Plx -> parallax_mas_error (unit mas), "
            "Vmag -> vmag (unit mag), e_Vmag -> vmag_error (unit mag), SpType -> type");
  EXPECT_NE(
      fieldof(
          batchlayout(
              {{"Vmag", "mag", ""}, {"Vmag_K", "mag", ""}, {"Plx", "mas", ""}, {"teff", "K", ""}},
              {}),
          "teff"),
      -1);
}

TEST(CatalogueColumns, MapGivesAColumnItsFieldAndIsCheckedItself) {
  const std::vector<InputColumn> columns = {
      {"HIP", "", ""}, {"pi", "mas", ""}, {"V", "", ""}, {"SpType", "", ""}};
  const BatchLayout layout = batchlayout(columns, {{"pi", "parallax_mas"}, {"v", "vmag"}});
  EXPECT_EQ(fieldof(layout, "parallax_mas"), 1);
  EXPECT_EQ(fieldof(layout, "vmag"), 2);
  ASSERT_EQ(layout.notes.size(), 1u);
  EXPECT_NE(layout.notes[0].find("pi -> parallax_mas (unit mas) (--map)"), std::string::npos)
      << layout.notes[0];
  struct Case {
    std::vector<std::pair<std::string, std::string>> map;
    const char* refusal;
  };
  const Case cases[] = {
      {{{"Plx", "parallax_mas"}}, "--map Plx=parallax_mas: the header has no column Plx"},
      {{{"pi", "paralax_mas"}}, "is not a catalogue field; did you mean parallax_mas?"},
      {{{"pi", "samples"}}, "--map pi=samples: samples is not a catalogue field"},
      {{{"pi", "parallax"}}, "--map pi=parallax: the column pi is in mas, parallax in arcsec"},
      {{{"pi", "parallax_mas"}, {"PI", "parallax_mas"}}, "the column PI is mapped twice"},
  };
  for (const Case& c : cases) {
    try {
      batchlayout(columns, c.map);
      ADD_FAILURE() << c.refusal;
    } catch (const NotACatalogue& e) {
      EXPECT_NE(std::string(e.what()).find(c.refusal), std::string::npos) << e.what();
    }
  }
}

TEST(CatalogueColumns, TheFirstOfNameMainIdHipSourceIdNamesTheStar) {
  struct Case {
    Strings names;
    int column;  // the name's column
    const char* prefix;
  };
  const Case cases[] = {
      {{"HIP", "source_id"}, 0, "HIP "},   {{"source_id", "HIP"}, 1, "HIP "},
      {{"source_id"}, 0, "Gaia DR3 "},     {{"HIP", "MAIN_ID"}, 1, ""},
      {{"hip", "main_id", "Name"}, 2, ""},
  };
  for (const Case& c : cases) {
    std::vector<InputColumn> columns;
    for (const std::string& n : c.names) columns.push_back({n, "", ""});
    for (const char* more : {"ly", "vmag", "teff"}) columns.push_back({more, "", ""});
    const BatchLayout layout = batchlayout(columns, {});
    EXPECT_EQ(fieldof(layout, "name"), c.column) << c.names[0];
    EXPECT_EQ(layout.nameprefix, c.prefix) << c.names[0];
    EXPECT_TRUE(layout.notes.empty() == (*c.prefix == '\0')) << c.names[0];
  }
  // The prefix is part of the name: with it a 46-digit number makes 50 characters, too many.
  const BatchLayout hip =
      batchlayout({{"HIP", "", ""}, {"ly", "", ""}, {"vmag", "", ""}, {"teff", "", ""}}, {});
  const BatchRow row = computebatchrow(hip, {std::string(46, '1'), "8.7", "-1.42", "9000"}, 2);
  EXPECT_EQ(row.status, RowStatus::error);
  EXPECT_NE(row.error.find("HIP 1111"), std::string::npos) << row.error;
  EXPECT_EQ(computebatchrow(hip, {std::string(45, '1'), "8.7", "-1.42", "9000"}, 2).status,
            RowStatus::ok);
}

TEST(CatalogueColumns, NullIsMissingInAnyColumn) {
  const BatchLayout layout = batchlayout({"name", "ly", "vmag", "type", "class"});
  EXPECT_EQ(computebatchrow(layout, {"null", "8.7", "-1.42", "A1", "null"}, 2).status,
            RowStatus::ok);
  const BatchRow missing = computebatchrow(layout, {"Sirius", "8.7", "null", "A1", ""}, 2);
  EXPECT_EQ(missing.status, RowStatus::error);
  EXPECT_EQ(missing.error.rfind("vmag: ", 0), 0u) << missing.error;
  // A nan cell in CSV stays refused.
  EXPECT_EQ(computebatchrow(layout, {"Sirius", "nan", "-1.42", "A1", ""}, 2).status,
            RowStatus::error);
}

}  // namespace
}  // namespace marivolt
