// The table of the star's input fields and what is made of it: the table agrees with the
// builder it feeds, and every field is an option of `scan` (in --help and in the manual), a
// catalogue column (by its name and its aliases) and an entry of `marivolt fields`.
#include "marivolt/fields.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "marivolt/outputs.hpp"
#include "marivolt/uncertainty.hpp"
#include "rows/batch_row.hpp"
#include "support/cli_run.hpp"

namespace marivolt {
namespace {

using testing::CommandRun;
using testing::readfile;
using testing::runmarivolt;

// Matches anywhere in the text, so callers put the newline, indent and trailing blank into the
// part; without them a name as short as x would be found inside other words.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The smallest request these tests start from: one distance, a magnitude and a type, everything
// else unset. Each call returns a fresh one, so a change made for one field can't leak into the
// next.
StarRequest sirius() {
  StarRequest r;
  r.ly = 8.7;
  r.vmag = -1.42;
  r.type = "A1";
  return r;
}

// A request with one field's value given as the table gives it.
StarRequest with(StarRequest r, const Field& f, const FieldValue& value) {
  EXPECT_TRUE(set_field(r, f, field_value_text(value))) << f.name;
  return r;
}

TEST(FieldTable, EachFieldIsDeclaredOnceAndNamedByOneRulePerFrontEnd) {
  std::set<std::string> names, options, keywords, columns;
  for (std::size_t i = 0; i < fields().size(); ++i) {
    const Field& f = fields()[i];
    SCOPED_TRACE(std::string(f.name));
    EXPECT_TRUE(names.insert(std::string(f.name)).second);
    EXPECT_TRUE(options.insert(option_name(f)).second);
    EXPECT_TRUE(keywords.insert(keyword_name(f)).second);
    EXPECT_EQ(field_index(f.name), i);
    // The settings of a whole run (samples, seed) are options and keywords, not columns.
    EXPECT_EQ(field_of_column(f.name), f.catalogue ? std::optional<std::size_t>(i) : std::nullopt);
    for (std::string_view alias : f.aliases) {
      EXPECT_EQ(field_of_column(alias), i) << alias;
      EXPECT_TRUE(columns.insert(std::string(alias)).second) << alias;
    }
    // A value goes to exactly one member of the request, a number exactly when the field
    // takes numbers.
    EXPECT_NE(f.number == nullptr, f.text == nullptr);
    const bool numbers = f.kind == FieldKind::number ||
                         (!f.choices.empty() && std::holds_alternative<double>(f.choices[0]));
    EXPECT_EQ(f.number != nullptr, numbers);
    EXPECT_EQ(f.kind == FieldKind::choice, !f.choices.empty());
    for (const FieldValue& v : f.choices) EXPECT_EQ(std::holds_alternative<double>(v), numbers);
    if (f.default_value) {
      EXPECT_EQ(std::holds_alternative<double>(*f.default_value), numbers);
    }
    EXPECT_FALSE(f.help.empty());
    EXPECT_FALSE(f.metavar.empty());
  }
  for (const std::string& alias : columns) EXPECT_EQ(names.count(alias), 0u) << alias;
  EXPECT_EQ(option_name(*find_field("parallax_mas")), "--parallax-mas");
  EXPECT_EQ(keyword_name(*find_field("class")), "cls");
  EXPECT_EQ(field_of_column("distance"), std::nullopt);
}

TEST(FieldTable, ChoicesAndDefaultsAreTheOnesTheBuilderTakes) {
  const Result<BuiltStar> plain = build_star(sirius());
  ASSERT_TRUE(plain.ok());
  for (const Field& f : fields()) {
    SCOPED_TRACE(std::string(f.name));
    for (const FieldValue& v : f.choices)
      EXPECT_TRUE(build_star(with(sirius(), f, v)).ok()) << field_value_text(v);
    if (!f.default_value) continue;
    // Giving the default is not giving it.
    const Result<BuiltStar> given = build_star(with(sirius(), f, *f.default_value));
    ASSERT_TRUE(given.ok());
    EXPECT_EQ(star_outputs(given->star), star_outputs(plain->star));
  }
  // A value off the list is refused on that field.
  const std::pair<const char*, const char*> off[] = {
      {"structure", "2"}, {"range", "7"}, {"class", "IX"}, {"chemistry", "solar"}};
  for (const auto& [name, value] : off) {
    StarRequest r = sirius();
    ASSERT_TRUE(set_field(r, *find_field(name), value));
    const Result<BuiltStar> built = build_star(r);
    ASSERT_FALSE(built.ok()) << name;
    EXPECT_EQ(built.error().field, name);
  }
  // A default that does not stand alone is refused beside the group's other fields.
  StarRequest byteff = sirius();
  byteff.type.reset();
  byteff.teff = 9000;
  StarRequest custom = sirius();
  custom.x = 0.7;
  custom.y = 0.28;
  custom.cno = 0.01;
  for (const auto& [name, request] :
       {std::pair<const char*, StarRequest>{"class", byteff}, {"chemistry", custom}}) {
    const Field& f = *find_field(name);
    EXPECT_FALSE(f.default_stands_alone) << name;
    ASSERT_TRUE(build_star(request).ok()) << name;
    const Result<BuiltStar> built = build_star(with(request, f, *f.default_value));
    ASSERT_FALSE(built.ok()) << name;
    EXPECT_EQ(built.error().field, name);
  }
}

TEST(FieldTable, SetFieldTakesOneWholeNumberForNumbersAndAnyTextForTexts) {
  StarRequest r;
  EXPECT_TRUE(set_field(r, *find_field("structure"), "1.5"));
  EXPECT_EQ(r.structure, 1.5);
  for (const char* bad : {"", "1.5x", "nan", "inf", "1e999", " 3"})
    EXPECT_FALSE(set_field(r, *find_field("vmag"), bad)) << bad;
  EXPECT_FALSE(r.vmag.has_value());
  EXPECT_TRUE(set_field(r, *find_field("type"), " anything "));
  EXPECT_EQ(r.type, " anything ");
  EXPECT_TRUE(has_field(r, *find_field("type")));
  EXPECT_FALSE(has_field(r, *find_field("teff")));
}

// A whole-number field (the seed, the samples) takes a text only when the number it writes is
// exactly a whole number within the bounds: a double would round 2^53 + 1, however written,
// to 2^53 and a half above 2^52 to an even neighbour, so the draws would use a seed never given.
TEST(FieldTable, AWholeNumberFieldTakesOnlyTextsThatAreExactlyOne) {
  const Field& seed = *find_field("seed");
  for (const char* good :
       {"0", "-0", "+5", "12.000", "1e3", "1.5e1", "150e-1", "0.0e5", "9007199254740992",
        "9.007199254740992e15", "90071992547409920e-1", "0.9007199254740992e16"})
    EXPECT_EQ(field_refusal(seed, good), "") << good;
  for (const char* bad :
       {"9007199254740993", "9007199254740993.0", "9.007199254740993e15", "4503599627370497.5",
        "1.5", "0.1", "1e17", "1e300", "18446744073709551617", "9007199254740992.5", "5e-1"})
    EXPECT_EQ(field_refusal(seed, bad), "is not a whole number from 0 to 9007199254740992") << bad;
  // A field that is not whole takes any number; a whole one in range the same as before.
  EXPECT_EQ(field_refusal(*find_field("vmag"), "9007199254740993.5"), "");
  EXPECT_EQ(field_refusal(*find_field("samples"), "1000.0"), "");
}

TEST(FieldsCommand, JsonListsEveryFieldWithTheDocumentedKeys) {
  const CommandRun run = runmarivolt({"fields", "--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const nlohmann::ordered_json list = nlohmann::ordered_json::parse(run.out);
  ASSERT_EQ(list.size(), fields().size());
  const std::vector<std::string> keys = {"name",    "kind",    "unit", "default",
                                         "allowed", "aliases", "help", "group"};
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& o = list[i];
    std::vector<std::string> got;
    for (const auto& item : o.items()) got.push_back(item.key());
    EXPECT_EQ(got, keys) << i;
    EXPECT_EQ(o["name"], fields()[i].name);
  }
  auto entry = [&](std::string_view name) { return list[*field_index(name)]; };
  const nlohmann::ordered_json vmag = nlohmann::ordered_json::parse(
      R"json({"name": "vmag", "kind": "number", "unit": "mag", "default": null,
          "allowed": {"min": null, "max": null, "min_inclusive": false, "max_inclusive": false},
          "aliases": [], "help": "apparent visual magnitude (or gmag + bp_rp, btmag + vtmag)",
          "group": "star"})json");
  EXPECT_EQ(entry("vmag"), vmag);
  // Numbers as numbers, whole ones as integers.
  EXPECT_EQ(entry("structure")["allowed"].dump(), "[3,1.5,3.5]");
  EXPECT_EQ(entry("structure")["default"].dump(), "3");
  EXPECT_EQ(entry("range")["allowed"].dump(), "[5,10,20,40,1,0.1]");
  // A number's bounds, with an open end as null (and not included).
  EXPECT_EQ(entry("x")["allowed"].dump(),
            R"({"min":0,"max":1,"min_inclusive":true,"max_inclusive":true})");
  EXPECT_EQ(entry("ly")["allowed"].dump(),
            R"({"min":0,"max":null,"min_inclusive":false,"max_inclusive":false})");
  EXPECT_EQ(entry("samples")["allowed"].dump(),
            R"({"min":10,"max":1000000,"min_inclusive":true,"max_inclusive":true})");
  EXPECT_EQ(entry("type")["allowed"], nullptr);
  EXPECT_EQ(entry("class")["default"], "V");
  EXPECT_EQ(entry("class")["aliases"].dump(), R"(["cls","luminosity_class"])");
  // A help text names other fields by their names, not by an option.
  EXPECT_EQ(entry("class")["help"], "class, with type: I II III IV V ZAMS VI VII (default V)");
  std::set<std::string> groups;
  for (const auto& o : list) groups.insert(o["group"].get<std::string>());
  EXPECT_EQ(groups,
            (std::set<std::string>{"distance", "star", "temperature", "chemistry", "errors"}));
}

TEST(FieldsCommand, TableForPeopleAndUsageErrors) {
  const CommandRun table = runmarivolt({"fields"});
  EXPECT_EQ(table.status, 0);
  EXPECT_EQ(table.err, "");
  for (const Field& f : fields()) {
    EXPECT_TRUE(has(table.out, "\n  " + std::string(f.name) + " ")) << f.name;
    EXPECT_TRUE(has(
        table.out, field_text(f.help, f.group, [](const Field& g) { return std::string(g.name); })))
        << f.name;
  }
  EXPECT_TRUE(has(table.out, "\ndistance (exactly one of ly, pc, parallax, parallax_mas, au)\n"));
  std::size_t longest = 0;
  for (std::size_t at = 0, next; (next = table.out.find('\n', at)) != std::string::npos;
       at = next + 1)
    longest = std::max(longest, next - at);
  EXPECT_LE(longest, 80u);

  struct Case {
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  const Case cases[] = {
      {{"fields", "--format", "xml"},
       2,
       "marivolt fields: --format: xml is not one of table, json\n"},
      {{"fields", "extra"}, 2, "marivolt fields: The following argument was not expected: extra\n"},
      {{"fields", "--warning"},
       2,
       "marivolt fields: --warning: unknown option; did you mean --warnings?\n"
       "marivolt fields: see 'marivolt fields --help' for the options\n"},
      {{"fields", "--formt=json"},
       2,
       "marivolt fields: --formt: unknown option; did you mean --format?\n"},
      {{"fields", "--bogus"}, 2, "marivolt fields: --bogus: unknown option\n"},
      {{"fields", "--help"}, 0, ""},
  };
  for (const Case& c : cases) {
    const CommandRun run = runmarivolt(c.args);
    EXPECT_EQ(run.status, c.status) << c.args.back();
    EXPECT_TRUE(run.err.starts_with(c.err)) << run.err;
  }
  const int raw = std::system("'" MARIVOLT_EXE "' fields > /dev/full 2> /dev/null");
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 3);
}

TEST(FieldsCommand, EveryFieldIsAScanOptionInHelpAndManualAndACatalogueColumn) {
  const CommandRun help = runmarivolt({"scan", "--help"});
  ASSERT_EQ(help.status, 0);
  const std::string manual = readfile(MARIVOLT_MANUAL);
  ASSERT_FALSE(manual.empty());
  const CommandRun batchhelp = runmarivolt({"batch", "--help"});
  for (const Field& f : fields()) {
    SCOPED_TRACE(std::string(f.name));
    const std::string option = option_name(f);
    const std::string metavar(f.metavar);
    // A long option has its help on the next line.
    EXPECT_TRUE(has(help.out, "\n  " + option + " " + metavar + " ") ||
                has(help.out, "\n  " + option + " " + metavar + "\n"))
        << option;
    // The manual writes a hyphen as \- and the value in italics: .BI \-\-parallax\-mas " MAS"
    std::string roff;
    for (char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_TRUE(has(manual, roff + " \" " + metavar + "\"") ||
                has(manual, roff + " \" " + metavar + " \""))
        << roff;
    EXPECT_TRUE(has(batchhelp.out, std::string(f.name))) << f.name;
    if (!f.catalogue) continue;
    // batch --help's list of columns, made from the table, has each alias too (a word of
    // its own: "bt" is no part of "bt_mag") and the unit a value's name does not say.
    for (std::string_view alias : f.aliases)
      EXPECT_TRUE(has(batchhelp.out, " " + std::string(alias) + ",") ||
                  has(batchhelp.out, " " + std::string(alias) + ";") ||
                  has(batchhelp.out, " " + std::string(alias) + "\n"))
          << alias;
    if (f.kind == FieldKind::number && f.error_of.empty() && !f.unit.empty() && f.unit != f.name) {
      EXPECT_TRUE(has(batchhelp.out, "in " + std::string(f.unit))) << f.unit;
    }
    // The catalogue reads it under its name and each alias, in any case.
    std::vector<std::string_view> names = {f.name};
    names.insert(names.end(), f.aliases.begin(), f.aliases.end());
    for (std::string_view column : names) {
      std::string upper(column);
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      std::vector<std::string> header = {"ly", "vmag", "type"};
      if (f.group == FieldGroup::distance)
        header[0] = upper;
      else if (f.name == "vmag")
        header[1] = upper;
      else if (f.name == "type")
        header[2] = upper;
      else
        header.push_back(upper);
      const BatchLayout layout = batchlayout(header);
      EXPECT_GE(layout.index[*field_index(f.name)], 0) << column;
    }
  }
}

TEST(FieldsCommand, TheManualDocumentsNoScanOptionThatScanDoesNotHave) {
  const CommandRun help = runmarivolt({"scan", "--help"});
  const std::string manual = readfile(MARIVOLT_MANUAL);
  const std::size_t from = manual.find("\n.SS scan\n");
  const std::size_t to = manual.find("\n.SS ", from + 1);
  ASSERT_NE(from, std::string::npos);
  const std::string section = manual.substr(from, to - from);
  // Every option the section's paragraph tags name (".BI \-\-ly ...", ".BR \-\-format ..."),
  // the first of a paragraph's (.TP) and those that share it (.TQ).
  std::size_t options = 0;
  std::vector<std::size_t> tags;
  for (const char* tag : {"\n.TP\n.B", "\n.TQ\n.B"})
    for (std::size_t at = 0; (at = section.find(tag, at)) != std::string::npos; ++at)
      tags.push_back(at);
  for (std::size_t at : tags) {
    std::size_t dash = section.find("\\-\\-", at);
    const std::size_t end = section.find('\n', at + 5);
    while (dash < end) {
      std::string option = "--";
      std::size_t i = dash + 4;
      for (; i < end && section[i] != ' ' && section[i] != '"'; ++i)
        if (section[i] != '\\') option += section[i];
      EXPECT_TRUE(has(help.out, "\n  " + option + " ") || has(help.out, "," + option + " "))
          << option << " is not in scan --help";
      ++options;
      dash = section.find("\\-\\-", i);
    }
  }
  EXPECT_GE(options, fields().size());
}

TEST(FieldsCommand, CatalogueAliasesReadLikeTheNamesAndAreRefusedBesideThem) {
  const BatchLayout named = batchlayout({"ly", "vmag", "type", "class"});
  const BatchLayout aliased = batchlayout({"ly", "vmag", "SpType", "Luminosity_Class"});
  // The star's columns keep their names beside an alias: only an input column of the same
  // name is a clash.
  EXPECT_EQ(aliased.columns[4 + 4], "type");
  EXPECT_EQ(named.columns[4 + 4], "star_type");
  const BatchRow a = computebatchrow(named, {"8.7", "-1.42", "A1", "III"}, 2);
  const BatchRow b = computebatchrow(aliased, {"8.7", "-1.42", "A1", "III"}, 2);
  EXPECT_EQ(a.status, RowStatus::ok);
  ASSERT_EQ(a.values.size(), b.values.size());
  for (std::size_t i = 4; i < a.values.size(); ++i) EXPECT_EQ(a.values[i], b.values[i]) << i;
  // A refusal names the column as the header spells it.
  EXPECT_EQ(computebatchrow(aliased, {"8.7", "-1.42", "A1", "IX"}, 2).error,
            "Luminosity_Class: IX is not one of I, II, III, IV, V, ZAMS, VI, VII (or Ia, Iab, Ib, "
            "Ia+, 0 for I, or a range such as IV-V)");
  try {
    // The clash is reported by an exception, so merely returning from this call is already a
    // failure.
    batchlayout({"ly", "vmag", "type", "sptype"});
    ADD_FAILURE() << "two columns for type";
  } catch (const NotACatalogue& e) {
    // Columns are counted from one in the message: type and sptype sit at indices 2 and 3 of the
    // header and are reported as 3 and 4.
    EXPECT_STREQ(e.what(),
                 "the columns type and sptype both give the field type (columns 3 and 4)");
  }
}

}  // namespace
}  // namespace marivolt

namespace marivolt {
namespace {

TEST(FieldTable, ErrorsPairWithTheirValuesAndTheirUnits) {
  for (const Field& f : fields()) {
    SCOPED_TRACE(std::string(f.name));
    // Every measurement error is in the errors group, of fields that exist, in their unit.
    for (std::string_view name : f.error_of) {
      const Field* of = find_field(name);
      ASSERT_NE(of, nullptr) << name;
      EXPECT_EQ(f.group, FieldGroup::errors);
      if (!of->unit.empty()) {
        EXPECT_EQ(f.unit, of->unit);
      }
    }
    // A distance: a unit, both conversions (each the other's inverse) and twins unless ly.
    if (!f.distance_unit) continue;
    EXPECT_EQ(&distance_field(*f.distance_unit), &f);
    ASSERT_NE(f.lightyears, nullptr);
    ASSERT_NE(f.from_lightyears, nullptr);
    for (double v : {0.5, 8.7, 379.21, 1e6}) {
      const Result<double> ly = f.lightyears(v);
      ASSERT_TRUE(ly.ok()) << v;
      EXPECT_NEAR(f.from_lightyears(*ly), v, v * 1e-14) << v;
    }
    EXPECT_EQ(f.twin.empty(), f.zams_twin.empty());
    if (!f.twin.empty()) {
      EXPECT_EQ(f.twin, "distance_" + std::string(f.name));
    }
    EXPECT_FALSE(f.heading.empty());
    EXPECT_NE(f.given_as.find("{}"), std::string_view::npos);
  }
}

// A star that breaks each rule, and the field the engine's refusal names.
TEST(FieldRules, EachRuleRefusesOnItsFieldInTheEnginesAndTheOptionsWords) {
  StarRequest ok;
  ok.ly = 8.7;
  ok.vmag = -1.42;
  ok.type = "A1";
  struct Case {
    const char* rule;
    std::function<void(StarRequest&)> breakit;
    const char* engine;  // FieldError::message()
    const char* option;  // the command line's sentence
  };
  const Case cases[] = {
      {"distance", [](StarRequest& r) { r.ly.reset(); },
       "distance: missing: give one of ly, pc, parallax, parallax_mas, au",
       "a distance is required: one of --ly, --pc, --parallax, --parallax-mas, --au"},
      {"distance", [](StarRequest& r) { r.au = 3; },
       "distance: given more than once: give only one of ly, pc, parallax, parallax_mas, au",
       "--ly and --au: give only one distance"},
      {"magnitude", [](StarRequest& r) { r.vmag.reset(); },
       "vmag: missing: the apparent visual magnitude (give vmag, or gmag with bp_rp, or btmag "
       "with vtmag)",
       "--vmag is required (the apparent visual magnitude), or --gmag with --bp-rp, or --btmag "
       "with --vtmag"},
      {"magnitude", [](StarRequest& r) { r.gmag = 5, r.bp_rp = 1; },
       "vmag: -1.42 is given with another magnitude (vmag and gmag): give only one of vmag, gmag "
       "with bp_rp, btmag with vtmag",
       "--vmag and --gmag: give only one magnitude (--vmag, or --gmag with --bp-rp, or --btmag "
       "with --vtmag)"},
      {"gmag", [](StarRequest& r) { r.vmag.reset(), r.gmag = 5; },
       "gmag: 5 needs bp_rp too (G and BP-RP give V together)",
       "--gmag 5: goes with --bp-rp (G and BP-RP give V together)"},
      {"temperature", [](StarRequest& r) { r.teff = 5000; },
       "teff: 5000 and type both given: give only one of them",
       "--teff and --type: give only one of them"},
      {"class", [](StarRequest& r) { r.type.reset(), r.teff = 5000, r.cls = "III"; },
       "class: III goes with type, not with teff",
       "--class III: goes with --type (a --teff star is taken as a dwarf)"},
      {"chemistry", [](StarRequest& r) { r.chemistry = "brask", r.cno = 0.01; },
       "chemistry: brask and x, y, cno both given: give one or the other",
       "--chemistry and --x/--y/--cno: give a preset or a custom composition, not both"},
      {"chemistry", [](StarRequest& r) { r.y = 0.2; }, "x: missing: x, y and cno go together",
       "a custom chemistry needs all of --x, --y and --cno; missing: --x --cno"},
      {"errors", [](StarRequest& r) { r.pc_error = 0.1; },
       "pc_error: 0.1 needs the distance pc, but the distance is given as ly",
       "--pc-error 0.1: goes with --pc, but the distance is given with --ly"},
      {"draws", [](StarRequest& r) { r.seed = 7; },
       "seed: 7 needs an error field (ly_error ... teff_error)",
       "--seed 7: needs an error (--vmag-error, --teff-error or the distance's)"},
  };
  EXPECT_EQ(check_field_rules(ok), std::nullopt);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.engine);
    StarRequest r = ok;
    c.breakit(r);
    const std::optional<FieldRuleBreach> breach = check_field_rules(r);
    ASSERT_TRUE(breach);
    EXPECT_EQ(breach->rule->name, c.rule);
    EXPECT_EQ(field_rule_error(*breach, r).message(), c.engine);
    const auto typed = [&r](const Field& f) {
      return f.number != nullptr ? shortest(*(r.*f.number)) : *(r.*f.text);
    };
    EXPECT_EQ(field_rule_option_text(
                  *breach, [](const Field& f) { return option_name(f); }, typed),
              c.option);
    // The builders refuse the same way: build_star the star's rules, build_errors the errors'.
    const std::string refused = error_rule(*breach->rule) ? build_errors(r).error().message()
                                                          : build_star(r).error().message();
    EXPECT_EQ(refused, c.engine);
  }
}

TEST(FieldBounds, WordsMadeFromTheBoundsAndWholeNumbersTypedPastTheMaximum) {
  EXPECT_EQ(field_bounds_words(*find_field("ly")), "is not a positive number");
  EXPECT_EQ(field_bounds_words(*find_field("x")), "is outside 0 to 1");
  EXPECT_EQ(field_bounds_words(*find_field("y")), "is negative");
  EXPECT_EQ(field_bounds_words(*find_field("samples")), "is not a whole number from 10 to 1000000");
  Field open{.name = "f", .bounds = {.min = 1.5, .max = 2.0, .min_inclusive = false}};
  EXPECT_EQ(field_bounds_words(open), "is not a number > 1.5 and <= 2");
  EXPECT_FALSE(in_field_bounds(open.bounds, 1.5));
  EXPECT_TRUE(in_field_bounds(open.bounds, 2.0));
  EXPECT_FALSE(in_field_bounds(Field{}.bounds, INFINITY));
  // 2^53 + 1 would read as 2^53, inside the seed's bounds: the digits say it is not.
  const Field& seed = *find_field("seed");
  EXPECT_EQ(field_refusal(seed, "9007199254740992"), "");
  EXPECT_EQ(field_refusal(seed, "9007199254740993"), field_bounds_words(seed));
  EXPECT_EQ(field_refusal(seed, "99999999999999999999999"), field_bounds_words(seed));
}

}  // namespace
}  // namespace marivolt
