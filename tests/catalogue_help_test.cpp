// The catalogue's columns as batch --help and the manual list them, made from the field table:
// every column field in one entry, in the table's order, a rule's fields together.
#include "cli/catalogue_help.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "marivolt/fields.hpp"

namespace marivolt {
namespace {

// The field names of an entry's names: "teff | type [class]" gives teff, type, class.
std::vector<std::string> namesof(const std::string& names) {
  std::vector<std::string> words;
  std::string word;
  for (char c : names + " ") {
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

TEST(CatalogueHelp, EveryColumnFieldIsInOneEntryWithItsRulesFields) {
  const std::vector<CatalogueColumns> entries = cataloguecolumns();
  std::map<std::string, std::size_t> entryof;  // field name: its entry
  for (std::size_t i = 0; i < entries.size(); ++i) {
    EXPECT_FALSE(entries[i].text.empty()) << entries[i].names;
    for (const std::string& name : namesof(entries[i].names)) {
      const Field* f = find_field(name);
      ASSERT_NE(f, nullptr) << name << " in " << entries[i].names;
      EXPECT_TRUE(f->catalogue) << name;
      EXPECT_TRUE(entryof.emplace(name, i).second) << name << " listed twice";
    }
  }
  for (const Field& f : fields())
    EXPECT_EQ(entryof.count(std::string(f.name)), f.catalogue ? 1u : 0u) << f.name;
  // The fields of a rule that ties fields of one kind together share an entry: a distance,
  // the ways to the magnitude, a temperature and its class, the chemistry's preset or parts.
  for (const FieldRule& rule : field_rules()) {
    if (error_rule(rule)) continue;
    const std::vector<const Field*> members = detail::rule_fields(rule);
    for (const Field* f : members)
      EXPECT_EQ(entryof[std::string(f->name)], entryof[std::string(members[0]->name)])
          << rule.name << ": " << f->name;
  }
  // The entries follow the table: each one's first field after the one before's.
  std::size_t last = 0;
  for (const CatalogueColumns& e : entries) {
    const std::size_t first = *field_index(namesof(e.names).front());
    EXPECT_GE(first, last) << e.names;
    last = first;
  }
}

TEST(CatalogueHelp, AnEntrySaysItsRuleUnitsChoicesAndAliases) {
  for (const CatalogueColumns& e : cataloguecolumns()) {
    SCOPED_TRACE(e.names);
    const std::vector<std::string> names = namesof(e.names);
    const Field& first = *find_field(names.front());
    if (names.size() == 1 && first.default_value) {
      EXPECT_TRUE(e.text.starts_with("optional"));
    }
    for (const std::string& name : names) {
      const Field& f = *find_field(name);
      for (std::string_view alias : f.aliases)
        EXPECT_NE(e.text.find(std::string(alias)), std::string::npos) << alias;
      for (const FieldValue& v : f.choices)
        EXPECT_NE(e.text.find(field_value_text(v)), std::string::npos) << name;
    }
  }
  EXPECT_EQ(twindistancenames(), "pc, parallax, parallax_mas, au");
}

}  // namespace
}  // namespace marivolt
