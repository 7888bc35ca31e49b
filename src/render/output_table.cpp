#include "render/output_table.hpp"

#include <string_view>
#include <vector>

#include "marivolt/fields.hpp"
#include "marivolt/outputs.hpp"
#include "render/text_wrap.hpp"

namespace marivolt {

namespace {

struct Place {
  unsigned bit;
  std::string_view name;
};
constexpr Place kPlaces[] = {{output_place::scan_csv, "scan csv"},
                             {output_place::scan_json, "scan json"},
                             {output_place::batch, "batch"},
                             {output_place::python, "python"}};

// Where a section's names are written, as the listing's headings say it.
std::string_view sectiontitle(OutputSection section) {
  switch (section) {
    case OutputSection::row:
      return "A catalogue row's own columns (batch), and the scan's status and warnings";
    case OutputSection::star:
      return "The star as understood (scan's JSON \"star\", Python's Star, batch's star "
             "columns)";
    case OutputSection::step:
      return "Each step (scan's CSV, JSON \"steps\", Python's Scan.steps; batch: nominal "
             "step)";
    case OutputSection::step_all:
      return "Each step with --columns all";
    case OutputSection::zams:
      return "The ZAMS distance (scan's JSON \"zams\", the Python Scan's zams_*, batch)";
    case OutputSection::errors:
      break;
  }
  return "The error bars (scan's JSON \"uncertainty\", batch's error columns)";
}

}  // namespace

nlohmann::ordered_json outputsjson() {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const OutputName& n : output_names()) {
    nlohmann::ordered_json o = nlohmann::ordered_json::object();
    o["name"] = n.name;
    o["unit"] = n.unit.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(n.unit);
    o["meaning"] = n.meaning;
    o["heading"] = n.heading.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(n.heading);
    o["section"] = output_section_name(n.quantity->section);
    nlohmann::ordered_json where = nlohmann::ordered_json::array();
    for (const Place& p : kPlaces)
      if ((n.quantity->places & p.bit) != 0) where.push_back(p.name);
    o["where"] = std::move(where);
    list.push_back(std::move(o));
  }
  return list;
}

std::string outputstext() {
  constexpr std::size_t kIndent = 24, kWidth = 80;
  std::string out =
      "The output quantities: the columns of 'marivolt scan --format csv' and of\n"
      "'marivolt batch', the keys of their JSON and the Python module's properties,\n"
      "with their units. An undefined value is an empty cell, null in JSON.\n";
  bool first = true;
  OutputSection section = OutputSection::row;
  for (const OutputName& n : output_names()) {
    if (first || n.quantity->section != section) {
      section = n.quantity->section;
      out += "\n" + std::string(sectiontitle(section)) + "\n";
      first = false;
    }
    std::string lead = "  " + n.name + (n.unit.empty() ? "" : " (" + n.unit + ")");
    if (lead.size() + 2 > kIndent) {
      out += lead + "\n";
      lead.clear();
    }
    lead.resize(kIndent, ' ');
    out += wrappedtext(std::move(lead), n.meaning, kWidth);
  }
  out += "\n'marivolt fields --outputs --format json' gives the same list as JSON.\n";
  return out;
}

std::string outputsjsontext() {
  return outputsjson().dump(2) + "\n";
}

namespace {

std::string withunit(const OutputQuantity& q) {
  return std::string(q.name) + (q.unit.empty() ? "" : " (" + std::string(q.unit) + ")");
}

// "distance_<unit>" for "distance_ly".
std::string twinpattern(const OutputQuantity& q) {
  return std::string(q.name.substr(0, q.name.size() - 2)) + "<unit>";
}

}  // namespace

std::string outputlines(OutputSection section, unsigned place, std::size_t indent,
                        std::size_t width) {
  std::string out;
  auto line = [&](std::string lead, std::string_view meaning) {
    if (lead.size() + 1 > indent) {
      out += lead + "\n";
      lead.clear();
    }
    lead.resize(indent, ' ');
    out += wrappedtext(std::move(lead), meaning, width);
  };
  for (const OutputQuantity& q : output_quantities()) {
    if (q.section != section || (q.places & place) == 0) continue;
    line("  " + withunit(q), q.meaning);
    if (q.twins) {
      std::string twins;
      for (DistanceUnit unit : twin_units())
        twins += (twins.empty() ? "" : ", ") + output_twin_name(q, unit) + kKeptSpace + "(" +
                 std::string(distance_unit_symbol(unit)) + ")";
      line("  " + twinpattern(q), "the same in the unit the distance was given in: " + twins);
    }
  }
  return out;
}

std::string outputlist(OutputSection section, unsigned place, bool units, bool jsonkeys) {
  std::string text;
  for (const OutputQuantity& q : output_quantities()) {
    if (q.section != section || (q.places & place) == 0) continue;
    const std::string_view name = jsonkeys && !q.json_key.empty() ? q.json_key : q.name;
    text += (text.empty() ? "" : ", ") + std::string(name);
    if (units && !q.unit.empty()) text += kKeptSpace + ("(" + std::string(q.unit) + ")");
  }
  return text;
}

}  // namespace marivolt
