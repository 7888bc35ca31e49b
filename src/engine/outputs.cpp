/*
 * Holds one table of output quantities, giving for each its name, unit, meaning, places and, where
 * it has one, a reader, and builds column lists, rows and text from it. A row function bundles the
 * star with the step, or with the scan result and ZAMS, into OutputRecords, walks the table in
 * order and calls the readers of the section it wants. The column functions walk the same table,
 * so table order is output order. Distances are kept in light years; a star given in another unit
 * gets a twin value in that unit right after.
 */
#include "marivolt/outputs.hpp"

#include <cmath>

#include "io/format.hpp"
#include "marivolt/fields.hpp"
#include "marivolt/uncertainty.hpp"

namespace marivolt {

namespace detail {
namespace {

// NaN and both infinities become the empty value, so a model that broke down shows as a blank cell
// instead of text such as nan or inf. STEP, STAR and the distance twins pass their doubles through
// here.
OutputValue number(double v) {
  if (!std::isfinite(v)) return std::monostate{};
  return v;
}

using R = const OutputRecords&;
using namespace output_place;

// Places are bits joined with | and tested with &. A step quantity marked kStep appears in each of
// these four outputs; the step index spells out its own set because it leaves out batch.
constexpr unsigned kStep = scan_csv | scan_json | batch | python;
// The base set for the star's quantities. An entry adds batch or scan_csv with a further |, as
// name does with scan_csv.
constexpr unsigned kStar = scan_json | python;

// The number, or empty where the step has no model.
#define STEP(member) [](R r) -> OutputValue { return number(r.step->member); }
// The argument is pasted in as text, so a nested path such as chemistry.mu works. STEP
// dereferences r.step without a test, so a STEP quantity may be read only from records that carry
// a step; STAR needs just the star, which is a reference and so is present in each record.
#define STAR(member) [](R r) -> OutputValue { return number(r.star.member); }

constexpr OutputQuantity kQuantities[] = {
    // A catalogue row's own columns, before the star's.
    {.name = "line",
     .meaning = "input line number the row starts on",
     .heading = "line",
     .section = OutputSection::row,
     .places = batch},
    {.name = "status",
     .meaning = "ok, luminosity_limit (brighter than 10^7 Lsun: no stable star), "
                "model_undefined (a step's model is not finite); a catalogue row: error (the "
                "row was refused)",
     .section = OutputSection::row,
     .places = batch | scan_json | python},
    {.name = "error",
     .meaning = "for a bad row: which column, which value, what is allowed; for a "
                "luminosity_limit row: the step and its L/Lsun; for a model_undefined row: at "
                "how many of the steps the model is not a finite number, and the first of them "
                "(step, ly); values that are not finite are empty cells; empty for ok",
     .section = OutputSection::row,
     .places = batch},
    {.name = "warnings",
     .meaning = "the scan's validity warnings, codes joined by ; (empty: none; 'marivolt "
                "fields --warnings' lists them); in JSON and Python a list of {code, message}",
     .section = OutputSection::row,
     .places = batch | scan_json | python,
     .read = [](R r) -> OutputValue {
       // The separator goes in front of each code but the first, so two codes a and b give a;b
       // with no ; left at either end.
       std::string codes;
       for (const ScanWarning& w : scan_warnings(*r.result))
         codes += (codes.empty() ? "" : ";") + w.code;
       // No warnings gives the empty value and not a string of length zero. output_text prints
       // both as nothing, but code that looks at the variant can tell them apart.
       if (codes.empty()) return std::monostate{};
       return codes;
     }},

    // The star as understood.
    {.name = "name",
     .meaning = "the star's name (the first column of scan's CSV)",
     .heading = "name",
     .section = OutputSection::star,
     .places = kStar | scan_csv,
     .read = [](R r) -> OutputValue { return r.star.name; }},
    {.name = "distance_ly",
     .unit = "ly",
     .meaning = "the nominal distance",
     .heading = "distance ly",
     .section = OutputSection::star,
     .places = kStar,
     .twins = true,
     .read = STAR(distance_ly)},
    {.name = "range_percent",
     .unit = "%",
     .meaning = "the range scanned around the nominal distance",
     .section = OutputSection::star,
     .places = kStar,
     .read = STAR(range_percent)},
    {.name = "structure",
     .meaning = "the polytrope index n: 3, 1.5 or 3.5",
     .section = OutputSection::star,
     .places = kStar,
     .read = [](R r) -> OutputValue { return r.star.structure; }},
    {.name = "vmag",
     .unit = "mag",
     .meaning = "the apparent visual magnitude the model sees: vmag_used less av",
     .section = OutputSection::star,
     .places = kStar,
     .read = STAR(vmag)},
    {.name = "type",
     .meaning = "the spectral type as read (for a star given by temperature the "
                "dwarf type of that temperature; a white dwarf's letters and "
                "index, DA2)",
     .section = OutputSection::star,
     .places = kStar | batch,
     .read = [](R r) -> OutputValue { return spectral_type_name(r.star.type); }},
    {.name = "class",
     .meaning = "the luminosity class",
     .section = OutputSection::star,
     .places = kStar | batch,
     .python_name = "cls",
     .read = [](R r) -> OutputValue { return luminosity_class_name(r.star.luminosity_class); }},
    {.name = "teff_k",
     .unit = "K",
     .meaning = "the surface temperature",
     .heading = "Teff K",
     .section = OutputSection::star,
     .places = kStar | batch,
     .read = STAR(teff_k)},
    {.name = "vmag_used",
     .unit = "mag",
     .meaning = "the apparent V given, or derived from Gaia's G and BP-RP or Tycho's BT and VT, "
                "before the extinction is taken off",
     .section = OutputSection::star,
     .places = kStar | batch,
     .read = STAR(vmag_used)},
    {.name = "vmag_from",
     .meaning = "where vmag_used came from: vmag, gaia or tycho",
     .section = OutputSection::star,
     .places = kStar | batch,
     .read = [](R r) -> OutputValue {
       // The variant holds a std::string, so the name is turned into one explicitly.
       return std::string(magnitude_source_name(r.star.vmag_from));
     }},
    {.name = "av",
     .unit = "mag",
     .meaning = "the interstellar extinction in V",
     .section = OutputSection::star,
     .places = kStar,
     .read = STAR(av)},
    {.name = "teff_given",
     .meaning = "true when the star was given by temperature; its type is then the dwarf type "
                "of that temperature",
     .section = OutputSection::star,
     .places = python,
     .read = [](R r) -> OutputValue { return r.star.type_from_teff; }},
    {.name = "chemistry",
     .meaning = "the chemistry preset: schwarzschild, brask, experimental, clayton, or custom",
     .section = OutputSection::star,
     .places = python,
     .read = [](R r) -> OutputValue { return chemistry_name(r.star.chemistry.preset); }},
    {.name = "x",
     .meaning = "hydrogen mass fraction X",
     .section = OutputSection::star,
     .places = kStar | batch,
     .read = STAR(chemistry.x)},
    {.name = "y",
     .meaning = "helium mass fraction Y",
     .section = OutputSection::star,
     .places = kStar | batch,
     .read = STAR(chemistry.y)},
    {.name = "z",
     .meaning = "metal mass fraction Z = 1 - X - Y",
     .section = OutputSection::star,
     .places = kStar | batch,
     .read = STAR(chemistry.z)},
    {.name = "mu",
     .meaning = "mean molecular weight",
     .section = OutputSection::star,
     .places = kStar | batch,
     .read = STAR(chemistry.mu)},
    {.name = "cno",
     .meaning = "CNO mass fraction",
     .section = OutputSection::star,
     .places = kStar | batch,
     .read = STAR(chemistry.cno)},

    // Each step. "step" is the scan's own: a catalogue row has its nominal step.
    {.name = "step",
     .meaning = "0 (farthest) to 19 (nearest)",
     .heading = "step",
     .section = OutputSection::step,
     .places = scan_csv | scan_json | python,
     .always = true,
     .read = [](R r) -> OutputValue { return static_cast<double>(r.step->index); }},
    {.name = "distance_ly",
     .unit = "ly",
     .meaning = "distance of the step",
     .heading = "distance ly",
     .section = OutputSection::step,
     .places = kStep,
     .twins = true,
     .always = true,
     .summarized = true,
     .read = STEP(distance_ly)},
    {.name = "luminosity_lsun",
     .unit = "Lsun",
     .meaning = "L/Lsun, with bolometric correction",
     .heading = "L/Lsun",
     .section = OutputSection::step,
     .places = kStep,
     .summarized = true,
     .read = STEP(model.luminosity_lsun)},
    {.name = "mass_msun",
     .unit = "Msun",
     .meaning = "M/Msun, best mass-luminosity fit (x = 3.409)",
     .heading = "M/Msun",
     .section = OutputSection::step,
     .places = kStep,
     .summarized = true,
     .read = STEP(model.mass_msun)},
    {.name = "radius_rsun",
     .unit = "Rsun",
     .meaning = "R/Rsun",
     .heading = "R/Rsun",
     .section = OutputSection::step,
     .places = kStep,
     .summarized = true,
     .read = STEP(model.radius_rsun)},
    {.name = "central_temperature_k",
     .unit = "K",
     .meaning = "central temperature Tc",
     .heading = "Tc K",
     .section = OutputSection::step,
     .places = kStep,
     .summarized = true,
     .read = STEP(model.central_temperature_k)},
    {.name = "central_density_kg_m3",
     .unit = "kg/m^3",
     .meaning = "central density",
     .section = OutputSection::step,
     .places = kStep,
     .summarized = true,
     .read = STEP(model.central_density_kg_m3)},
    {.name = "nuclear_ratio",
     .meaning = "Lnuc/Lobserved (pp chain + CNO cycle + triple-alpha)",
     .heading = "Lnuc/Lobs",
     .section = OutputSection::step,
     .places = kStep,
     .summarized = true,
     .read = STEP(nuclear_ratio)},
    {.name = "verdict",
     .meaning = "PosAge (ratio >= 1) or NegAge (young or contracting)",
     .heading = "verdict",
     .section = OutputSection::step,
     .places = kStep,
     .read = [](R r) -> OutputValue {
       // This reader has only two answers, so it would call a step without a model NegAge or
       // PosAge as well. stepvalues prevents that by not calling it when the step's status is not
       // ok.
       return std::string(r.step->positive_age() ? "PosAge" : "NegAge");
     }},
    // A NegAge step has no age: the core's figure there is not one.
    {.name = "age_yr",
     .unit = "yr",
     .meaning = "age from the hydrogen burnt in the core (empty for NegAge)",
     .heading = "age yr",
     .section = OutputSection::step,
     .places = kStep,
     .summarized = true,
     .read = [](R r) -> OutputValue {
       // Both cases can end up empty: a NegAge step by the test, and a PosAge step whose age is
       // not finite by number().
       return r.step->positive_age() ? number(r.step->core.age_yr) : OutputValue{};
     }},
    {.name = "core_lifetime_yr",
     .unit = "yr",
     .meaning = "longest hydrogen-burning life of the core",
     .section = OutputSection::step,
     .places = kStep,
     .read = STEP(core.core_lifetime_yr)},
    {.name = "white_dwarf",
     .meaning = "true or false: in a white-dwarf region (and not the red-dwarf one)",
     .section = OutputSection::step,
     .places = kStep,
     .read = [](R r) -> OutputValue { return r.step->flags.white_dwarf; }},
    {.name = "red_dwarf",
     .meaning = "true or false: in the red-dwarf region",
     .section = OutputSection::step,
     .places = kStep,
     .read = [](R r) -> OutputValue { return r.step->flags.red_dwarf; }},
    {.name = "red_giant",
     .meaning = "true or false: in the red-giant region",
     .section = OutputSection::step,
     .places = kStep,
     .read = [](R r) -> OutputValue { return r.step->flags.red_giant; }},

    // Each step with --columns all: every further quantity the report prints for it.
    {.name = "percent_from_nominal",
     .unit = "%",
     .meaning = "the step's distance from the nominal one",
     .section = OutputSection::step_all,
     .places = kStep,
     .always = true,
     .read = STEP(percent_from_nominal)},
    {.name = "parallax_error_arcsec",
     .unit = "arcsec",
     .meaning = "the step's parallax difference from the nominal distance",
     .section = OutputSection::step_all,
     .places = kStep,
     .always = true,
     .read = STEP(parallax_error_arcsec)},
    {.name = "bolometric_correction",
     .unit = "mag",
     .meaning = "bolometric correction BC",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.bolometric_correction)},
    {.name = "absolute_vmag",
     .unit = "mag",
     .meaning = "absolute visual magnitude M",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.absolute_vmag)},
    {.name = "absolute_bolometric",
     .unit = "mag",
     .meaning = "absolute bolometric magnitude M + BC",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.absolute_bolometric)},
    {.name = "luminosity_no_bc_lsun",
     .unit = "Lsun",
     .meaning = "L/Lsun without bolometric correction",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.luminosity_no_bc_lsun)},
    {.name = "mass_low_msun",
     .unit = "Msun",
     .meaning = "M/Msun of the fit x = 4",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.mass_low_msun)},
    {.name = "mass_high_msun",
     .unit = "Msun",
     .meaning = "M/Msun of the fit x = 3",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.mass_high_msun)},
    {.name = "mass_no_bc_msun",
     .unit = "Msun",
     .meaning = "M/Msun (x = 3.409) without bolometric correction",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.mass_no_bc_msun)},
    {.name = "mass_low_no_bc_msun",
     .unit = "Msun",
     .meaning = "M/Msun (x = 4) without bolometric correction",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.mass_low_no_bc_msun)},
    {.name = "mass_high_no_bc_msun",
     .unit = "Msun",
     .meaning = "M/Msun (x = 3) without bolometric correction",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.mass_high_no_bc_msun)},
    {.name = "radius_no_bc_rsun",
     .unit = "Rsun",
     .meaning = "R/Rsun without bolometric correction",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.radius_no_bc_rsun)},
    {.name = "lifetime_yr",
     .unit = "yr",
     .meaning = "main-sequence lifetime from the mass",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.lifetime_yr)},
    {.name = "radius_m",
     .unit = "m",
     .meaning = "radius",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.radius_m)},
    {.name = "mass_kg",
     .unit = "kg",
     .meaning = "mass",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.mass_kg)},
    {.name = "mean_density_kg_m3",
     .unit = "kg/m^3",
     .meaning = "mean density",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.mean_density_kg_m3)},
    {.name = "central_pressure_pa",
     .unit = "Pa",
     .meaning = "central pressure",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.central_pressure_pa)},
    {.name = "beta",
     .meaning = "gas pressure over total pressure (Eddington's beta)",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.beta)},
    {.name = "radiation_fraction",
     .meaning = "1 - beta",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.radiation_fraction)},
    {.name = "gas_pressure_pa",
     .unit = "Pa",
     .meaning = "central gas pressure",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.gas_pressure_pa)},
    {.name = "radiation_pressure_pa",
     .unit = "Pa",
     .meaning = "central radiation pressure",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.radiation_pressure_pa)},
    {.name = "radiation_gas_ratio",
     .meaning = "radiation pressure over gas pressure",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.radiation_gas_ratio)},
    {.name = "eddington_fbeta",
     .meaning = "Eddington's (1 - beta) / beta^4",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.eddington_fbeta)},
    {.name = "central_radiation_pressure_pa",
     .unit = "Pa",
     .meaning = "radiation pressure from the central temperature",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.central_radiation_pressure_pa)},
    {.name = "binding_energy_j",
     .unit = "J",
     .meaning = "gravitational binding energy",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(model.binding_energy_j)},
    {.name = "pp_lsun",
     .unit = "Lsun",
     .meaning = "nuclear luminosity of the pp chain, screened",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(nuclear.pp_lsun)},
    {.name = "cno_lsun",
     .unit = "Lsun",
     .meaning = "nuclear luminosity of the CNO cycle",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(nuclear.cno_lsun)},
    {.name = "triple_alpha_lsun",
     .unit = "Lsun",
     .meaning = "nuclear luminosity of the triple-alpha process",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(nuclear.triple_alpha_lsun)},
    {.name = "hydrogen_lsun",
     .unit = "Lsun",
     .meaning = "pp chain + CNO cycle",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(nuclear.hydrogen_lsun)},
    {.name = "nuclear_lsun",
     .unit = "Lsun",
     .meaning = "total nuclear luminosity Lnuc",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(nuclear.nuclear_lsun)},
    {.name = "pp_ratio",
     .meaning = "Lpp/Lobserved",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(pp_ratio)},
    {.name = "core_radius_rsun",
     .unit = "Rsun",
     .meaning = "radius of the hydrogen-burning core (hotter than 10^7 K)",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(core.core_radius_rsun)},
    {.name = "core_radius_fraction",
     .meaning = "the core's radius over the star's",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(core.core_radius_fraction)},
    {.name = "hydrogen_burnt",
     .meaning = "mass fraction of X burnt in the core",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(core.hydrogen_burnt)},
    {.name = "core_mass_kg",
     .unit = "kg",
     .meaning = "mass of the core",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(core.core_mass_kg)},
    {.name = "core_mass_msun",
     .unit = "Msun",
     .meaning = "mass of the core",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(core.core_mass_msun)},
    {.name = "core_mass_fraction",
     .meaning = "the core's mass over the star's",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(core.core_mass_fraction)},
    {.name = "core_x",
     .meaning = "hydrogen mass fraction of the core now",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(core.core_x)},
    {.name = "core_y",
     .meaning = "helium mass fraction of the core now",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(core.core_y)},
    {.name = "core_mu",
     .meaning = "mean molecular weight of the core now",
     .section = OutputSection::step_all,
     .places = kStep,
     .read = STEP(core.core_mu)},

    // The ZAMS distance, where Lnuc/Lobserved = 1.
    {.name = "posage_steps",
     .meaning = "how many of the 20 steps are PosAge (empty unless the row is ok)",
     .section = OutputSection::zams,
     .places = batch,
     .read = [](R r) -> OutputValue {
       // A scan that stopped early or has undefined steps gives an empty cell, not a count over
       // part of the steps that would look like a real one. A complete scan with no PosAge step
       // still gives 0.
       if (r.result->end != ScanEnd::complete || r.result->undefined()) return std::monostate{};
       // Counted as std::int64_t, which output_text prints with std::to_string; 13 PosAge steps
       // out of 20 give 13.
       std::int64_t posage = 0;
       for (const Step& step : r.result->steps) posage += step.positive_age() ? 1 : 0;
       return posage;
     }},
    {.name = "zams_distance_ly",
     .unit = "ly",
     .meaning = "the ZAMS distance, where Lnuc/Lobserved = 1; empty when there is none",
     .section = OutputSection::zams,
     .places = batch | scan_json | python,
     .twins = true,
     .summarized = true,
     .json_key = "distance_ly",
     .read = [](R r) -> OutputValue {
       // The distance is optional and is dereferenced only after the test. Without one the cell is
       // empty, and zams_outputs then leaves the twin empty too.
       return r.zams->distance_ly ? number(*r.zams->distance_ly) : OutputValue{};
     }},
    {.name = "zams_in_range",
     .meaning = "true when the ZAMS distance is in the scanned range",
     .section = OutputSection::zams,
     .places = batch | scan_json | python,
     .json_key = "in_range",
     .read = [](R r) -> OutputValue { return r.zams->in_range(); }},
    {.name = "zams_kind",
     .meaning = "crossing; jump (the ratio jumps across 1); none (no crossing from 1000 times "
                "nearer to 1000 times farther); limit (the luminosity limit ended the search)",
     .section = OutputSection::zams,
     .places = batch | scan_json | python,
     .json_key = "kind",
     .read = [](R r) -> OutputValue { return std::string(zams_kind_name(r.zams->kind)); }},
    {.name = "zams_side",
     .meaning = "in (the scanned range), nearer, farther; empty without a distance",
     .section = OutputSection::zams,
     .places = batch | scan_json | python,
     .json_key = "side",
     .read = [](R r) -> OutputValue {
       // Side none means there is no distance to place, so it is left empty and the word is not
       // written. zams_kind differs: its none is an answer of its own and is written out.
       if (r.zams->side == ZamsSide::none) return std::monostate{};
       return std::string(zams_side_name(r.zams->side));
     }},
    {.name = "zams_note",
     .meaning = "one line for people on the ZAMS distance or why there is none",
     .section = OutputSection::zams,
     .places = scan_json | python,
     .json_key = "note",
     .read = [](R r) -> OutputValue { return zams_note(*r.zams); }},

    // The error bars (error options of scan, error columns of a catalogue).
    {.name = "{quantity}_{qNN}",
     .meaning = "the NNth percentile of the quantity over the draws (batch --quantiles, default "
                "16, 50, 84; scan's JSON: 2.5, 16, 50, 84, 97.5 with mean and std, under "
                "uncertainty.quantities)",
     .section = OutputSection::errors,
     .places = batch | scan_json | python},
    {.name = "p_past_zams",
     .meaning = "the fraction of modelled draws with Lnuc/Lobs >= 1",
     .section = OutputSection::errors,
     .places = batch | scan_json | python},
    {.name = "draws_dropped",
     .meaning = "a catalogue row's draws with no model: a distance, parallax or temperature "
                "drawn at or below 0 (scan's JSON: dropped)",
     .section = OutputSection::errors,
     .places = batch},
    {.name = "draws_luminosity_limit",
     .meaning = "a catalogue row's draws above the luminosity limit (scan's JSON: "
                "luminosity_limit)",
     .section = OutputSection::errors,
     .places = batch},
    {.name = "draws_undefined",
     .meaning = "a catalogue row's draws whose model is not finite (scan's JSON: undefined)",
     .section = OutputSection::errors,
     .places = batch},
    {.name = "samples",
     .meaning = "the number of draws",
     .section = OutputSection::errors,
     .places = scan_json | python},
    {.name = "dropped",
     .meaning = "draws with no model: a distance, parallax or temperature drawn at or below 0",
     .section = OutputSection::errors,
     .places = scan_json | python},
    {.name = "luminosity_limit",
     .meaning = "draws above the luminosity limit",
     .section = OutputSection::errors,
     .places = scan_json | python},
    {.name = "undefined",
     .meaning = "draws whose model is not finite",
     .section = OutputSection::errors,
     .places = scan_json | python},
    {.name = "seed",
     .meaning = "the seed of the draws",
     .section = OutputSection::errors,
     .places = scan_json | python},
    {.name = "fraction_white_dwarf",
     .meaning = "the fraction of the modelled draws in a "
                "white-dwarf region",
     .section = OutputSection::errors,
     .places = scan_json | python},
    {.name = "fraction_red_dwarf",
     .meaning = "the fraction of the modelled draws in the red-dwarf region",
     .section = OutputSection::errors,
     .places = scan_json | python},
    {.name = "fraction_red_giant",
     .meaning = "the fraction of the modelled draws in the red-giant region",
     .section = OutputSection::errors,
     .places = scan_json | python},
};

#undef STEP
#undef STAR

// The percentiles a catalogue writes by default.
constexpr double kBatchPercentiles[] = {16, 50, 84};

}  // namespace
}  // namespace detail

// The table has static storage, so the span, and pointers to its entries such as those from
// find_output and output_names, stay valid for the whole run.
std::span<const OutputQuantity> output_quantities() {
  return detail::kQuantities;
}

// Searches the table from the start and compares both name and section, since distance_ly alone
// would match the star's entry even when the step's was wanted. Returns nullptr when nothing
// matches. Names built at run time, such as a quantity with a percentile suffix, are not entries
// and are not found.
const OutputQuantity* find_output(std::string_view name, OutputSection section) {
  for (const OutputQuantity& q : output_quantities())
    if (q.name == name && q.section == section) return &q;
  return nullptr;
}

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a section is added. The errors case leaves by break to the final return, which also gives
// the function a value on each path.
std::string_view output_section_name(OutputSection section) {
  switch (section) {
    case OutputSection::row:
      return "row";
    case OutputSection::star:
      return "star";
    case OutputSection::step:
      return "step";
    case OutputSection::step_all:
      return "step_all";
    case OutputSection::zams:
      return "zams";
    case OutputSection::errors:
      break;
  }
  return "errors";
}

// The name for the star's or a step's distance in this unit. The ZAMS distance takes its name from
// a separate field, so that the two can be told apart where both are listed.
std::string_view distance_twin_name(DistanceUnit unit) {
  return distance_field(unit).twin;
}

std::string_view zams_twin_name(DistanceUnit unit) {
  return distance_field(unit).zams_twin;
}

std::string_view distance_unit_symbol(DistanceUnit unit) {
  return distance_field(unit).symbol;
}

namespace detail {
namespace {

// A twin's name as a view that lives as long as the program.
std::string_view twinview(std::string_view name, DistanceUnit unit) {
  // The prefix decides which of the unit's two names is used: zams_distance_ly takes the ZAMS one,
  // and distance_ly, from the star or the step, takes the other. Nothing checks that the name is a
  // distance, so a name such as age_yr would get the distance twin's name; callers in this code
  // test q.twins first.
  return name.starts_with("zams_") ? zams_twin_name(unit) : distance_twin_name(unit);
}

}  // namespace
}  // namespace detail

// Returns an owned copy of the twin's name. The quantity's .twins flag is not tested here, so the
// caller must pass an entry that has it set.
std::string output_twin_name(const OutputQuantity& quantity, DistanceUnit unit) {
  return std::string(detail::twinview(quantity.name, unit));
}

// Gives a distance in the unit the star was entered in. The nominal distance comes back as the
// very number that was given, because converting to light years and back could change its last
// digits; other distances are converted.
double distance_as_given(const Star& star, double lightyears) {
  if (star.distance_unit == DistanceUnit::ly) return lightyears;
  // The exact comparison of doubles is deliberate: it holds only for the stored nominal value
  // itself. With distance_given 10, the nominal step gives 10, while a step a little nearer goes
  // through lightyears_to. A distance_given of 0 or less counts as not given and falls through to
  // the conversion.
  if (lightyears == star.distance_ly && star.distance_given > 0) return star.distance_given;
  return lightyears_to(star.distance_unit, lightyears);
}

// Lists the output names with unit, meaning, source entry and heading, in table order. The
// {quantity}_{qNN} entry is replaced by one name for each summarized quantity and percentile.
// Twins are listed for each unit of twin_units(), not for one star's unit as in step_columns.
std::vector<OutputName> output_names(std::span<const double> percentiles) {
  // An empty span stands for the default 16, 50 and 84. Only the local span is pointed elsewhere,
  // and the array behind it has static storage, so it stays valid for the loops below.
  if (percentiles.empty()) percentiles = detail::kBatchPercentiles;
  std::vector<OutputName> names;
  // Appends one name for each twin unit, pointing back to the light-year entry it mirrors. A twin
  // gets its unit's heading only if that entry has a heading: the twins of distance_ly have one,
  // those of zams_distance_ly do not.
  auto twins = [&names](const OutputQuantity& q, std::string_view suffix, std::string meaning) {
    for (DistanceUnit unit : twin_units())
      names.push_back({std::string(detail::twinview(q.name, unit)) + std::string(suffix),
                       std::string(distance_unit_symbol(unit)),
                       meaning + " in " + std::string(distance_unit_symbol(unit)) +
                           ", where the distance is given as " +
                           std::string(distance_field_name(unit)),
                       &q, q.heading.empty() ? "" : std::string(distance_field(unit).heading)});
  };
  for (const OutputQuantity& q : output_quantities()) {
    // Only the placeholder entry is expanded. The other errors entries, such as samples or seed,
    // have fixed names and go through the ordinary path below.
    if (q.section == OutputSection::errors && q.name.starts_with("{quantity}")) {
      // Nine entries are summarized, so the default three percentiles make 27 names here. Each
      // points to the placeholder q and not to the summarized quantity s, so a reader of the list
      // sees it in the errors section.
      for (const OutputQuantity& s : output_quantities()) {
        if (!s.summarized) continue;
        for (double p : percentiles)
          names.push_back(
              {std::string(s.name) + "_" + percentile_key(p),
               std::string(s.unit),
               "the " + shortest(p) + "th percentile over the draws of " + std::string(s.name),
               &q,
               {}});
      }
      // The twins come in a second pass, after the percentiles of the light-year quantities, so
      // the quantities follow the same order as in summarized_quantities. Two entries qualify, the
      // step's distance_ly and zams_distance_ly; the star's distance_ly has twins but is not
      // summarized.
      for (const OutputQuantity& s : output_quantities())
        if (s.summarized && s.twins)
          for (DistanceUnit unit : twin_units())
            for (double p : percentiles)
              names.push_back(
                  {std::string(detail::twinview(s.name, unit)) + "_" + percentile_key(p),
                   std::string(distance_unit_symbol(unit)),
                   "the " + shortest(p) + "th percentile over the draws of " +
                       std::string(detail::twinview(s.name, unit)),
                   &q,
                   {}});
      // Skips the push below, so the literal {quantity}_{qNN} does not itself become an output
      // name.
      continue;
    }
    names.push_back({std::string(q.name), std::string(q.unit), std::string(q.meaning), &q,
                     std::string(q.heading)});
    if (q.twins) twins(q, "", "the same");
  }
  return names;
}

// Packs the star's unit and the all flag into the key that step_columns takes. Using the same star
// and flag for step_outputs gives a row whose cells match those columns.
StepColumns step_columns_of(const Star& star, bool all) {
  return StepColumns{star.distance_unit, all};
}

namespace {

// The one filter shared by step_columns and stepvalues, which keeps header and cells in line. The
// step_all section passes only when all is set, and an entry without the scan_csv bit drops out of
// both the header and the row.
bool scanstep(const OutputQuantity& q, bool all) {
  return (q.section == OutputSection::step || (all && q.section == OutputSection::step_all)) &&
         (q.places & output_place::scan_csv) != 0;
}

// Appends one step's cells to row. The number of cells depends on all, twins and the star's unit
// but not on the step's status, so steps without a model still fill each column.
void stepvalues(OutputRow& row, const Step& step, const Star& star, bool all, bool twins) {
  // The scan result and ZAMS are left out, so readers in the step sections may use only r.step and
  // r.star.
  const OutputRecords records{star, &step};
  const bool ok = step.status == StepStatus::ok;
  for (const OutputQuantity& q : output_quantities()) {
    if (!scanstep(q, all)) continue;
    // On a step that is not ok, only the always entries are read: step, distance_ly,
    // percent_from_nominal and parallax_error_arcsec, which describe the step and not its model.
    // For the others the reader is not called at all and the cell is empty.
    OutputValue value = ok || q.always ? q.read(records) : OutputValue{};
    if (twins && q.twins && star.distance_unit != DistanceUnit::ly) {
      // The pointer looks into value, so the twin has to be worked out before value is moved into
      // the row. If the distance is empty the pointer is null and the twin is empty as well, which
      // keeps the column count fixed.
      const auto* ly = std::get_if<double>(&value);
      OutputValue twin = ly ? detail::number(distance_as_given(star, *ly)) : OutputValue{};
      row.emplace_back(q.name, std::move(value));
      row.emplace_back(detail::twinview(q.name, star.distance_unit), std::move(twin));
      continue;
    }
    row.emplace_back(q.name, std::move(value));
  }
}

}  // namespace

// The header for the rows of step_outputs(step, star, all), built with the same filter and the
// same twin rule as stepvalues; a change to one must be made in the other. With all off there are
// 14 names for light years and 15 for another unit; with all on, 54 and 55.
std::vector<std::string_view> step_columns(const StepColumns& columns) {
  std::vector<std::string_view> names;
  for (const OutputQuantity& q : output_quantities()) {
    if (!scanstep(q, columns.all)) continue;
    names.push_back(q.name);
    if (q.twins && columns.unit != DistanceUnit::ly)
      names.push_back(detail::twinview(q.name, columns.unit));
  }
  return names;
}

// The 40 names that the all flag adds. It selects by section alone and does not test the scan_csv
// bit as scanstep does, which makes no difference while each step_all entry carries that bit.
std::vector<std::string_view> all_step_columns() {
  std::vector<std::string_view> names;
  for (const OutputQuantity& q : output_quantities())
    if (q.section == OutputSection::step_all) names.push_back(q.name);
  return names;
}

// The short row in light years only. The default Star merely fills the reference in OutputRecords:
// the step readers do not touch r.star, and with twins off its unit is not looked at either.
OutputRow step_outputs(const Step& step) {
  Star star;
  OutputRow row;
  row.reserve(16);
  stepvalues(row, step, star, false, false);
  return row;
}

OutputRow step_outputs(const Step& step, const Star& star, bool all) {
  OutputRow row;
  // Room for the widest row, 54 quantities and one twin, without growing.
  row.reserve(64);
  stepvalues(row, step, star, all, true);
  return row;
}

// Names from the table only, with no twin, although star_outputs adds one for a star not given in
// light years. Match the two by name and not by position. The entries marked python alone,
// teff_given and chemistry, are left out here and there.
std::vector<std::string_view> star_columns() {
  std::vector<std::string_view> names;
  for (const OutputQuantity& q : output_quantities())
    if (q.section == OutputSection::star && (q.places & output_place::scan_json) != 0)
      names.push_back(q.name);
  return names;
}

// The star's quantities for JSON, in table order. The records hold no step, result or ZAMS, so a
// reader in the star section may use r.star only.
OutputRow star_outputs(const Star& star) {
  const OutputRecords records{star};
  OutputRow row;
  row.reserve(16);
  for (const OutputQuantity& q : output_quantities()) {
    if (q.section != OutputSection::star || (q.places & output_place::scan_json) == 0) continue;
    OutputValue value = q.read(records);
    if (q.twins && star.distance_unit != DistanceUnit::ly) {
      const auto* ly = std::get_if<double>(&value);
      // The value here is the nominal distance itself, so distance_as_given returns the number the
      // star was given with whenever that is above 0, without a conversion.
      OutputValue twin = ly ? detail::number(distance_as_given(star, *ly)) : OutputValue{};
      row.emplace_back(q.name, std::move(value));
      row.emplace_back(detail::twinview(q.name, star.distance_unit), std::move(twin));
      continue;
    }
    row.emplace_back(q.name, std::move(value));
  }
  return row;
}

// The ten star columns of a catalogue row, from type to cno. The star's name and distance are not
// among them, because their entries lack the batch bit.
std::vector<std::string_view> batch_star_columns() {
  std::vector<std::string_view> names;
  for (const OutputQuantity& q : output_quantities())
    if (q.section == OutputSection::star && (q.places & output_place::batch) != 0)
      names.push_back(q.name);
  return names;
}

// The ZAMS quantities of one scan, six cells or seven with a twin. Readers get the result as well
// as the ZAMS because posage_steps counts over the steps of the result; no single step is set, so
// a reader in this section must not use r.step.
OutputRow zams_outputs(const ScanResult& result, const Zams& zams) {
  const OutputRecords records{result.star, nullptr, &result, &zams};
  OutputRow row;
  for (const OutputQuantity& q : output_quantities()) {
    // Places are not tested, so the row mixes posage_steps, which is for batch only, with
    // zams_note, which is not for batch. A caller that writes for one place has to choose by name
    // or by the entry's places.
    if (q.section != OutputSection::zams || q.read == nullptr) continue;
    OutputValue value = q.read(records);
    if (q.twins && result.star.distance_unit != DistanceUnit::ly) {
      const auto* ly = std::get_if<double>(&value);
      // A ZAMS distance equal to the nominal one is given back as entered; otherwise it is
      // converted from light years.
      OutputValue twin = ly ? detail::number(distance_as_given(result.star, *ly)) : OutputValue{};
      row.emplace_back(q.name, std::move(value));
      row.emplace_back(detail::twinview(q.name, result.star.distance_unit), std::move(twin));
      continue;
    }
    row.emplace_back(q.name, std::move(value));
  }
  return row;
}

// The quantities that get percentiles over the draws: nine in light years and the units of the
// table, then two more distances when the star uses another unit. The twins go at the end, so the
// first nine keep their positions whatever the unit.
std::vector<std::string_view> summarized_quantities(DistanceUnit unit) {
  std::vector<std::string_view> names;
  for (const OutputQuantity& q : output_quantities())
    if (q.summarized) names.push_back(q.name);
  if (unit != DistanceUnit::ly)
    for (const OutputQuantity& q : output_quantities())
      if (q.summarized && q.twins) names.push_back(detail::twinview(q.name, unit));
  return names;
}

// Each get_if matches only the exact type held, so a bool prints as true or false and not as 1 or
// 0. The empty value matches none of the four and falls to the last line, which gives an empty
// string, the blank cell that number() and the readers rely on.
std::string output_text(const OutputValue& value) {
  if (const auto* d = std::get_if<double>(&value)) return shortest(*d);
  if (const auto* b = std::get_if<bool>(&value)) return *b ? "true" : "false";
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  if (const auto* k = std::get_if<std::int64_t>(&value)) return std::to_string(*k);
  return {};
}

}  // namespace marivolt
