// The scan as one JSON object: the star as understood, the steps with the CSV's columns as
// keys, the ZAMS distance, the status and the validity warnings, keys in the documented order.
// Built with nlohmann-json, whose doubles read back as the same value; an undefined value is null,
// never nan or infinity.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "marivolt/outputs.hpp"
#include "marivolt/scan.hpp"

namespace marivolt {

// "ok", "luminosity_limit" (the limit stopped the scan) or "model_undefined" (a step's model
// is not finite).
const char* scanstatus(const ScanResult& result);

// OutputRow as an object; "step" as an integer, empty cells as null.
nlohmann::ordered_json jsonobject(const OutputRow& fields);
// The ZAMS block's quantities written at `place` (an output_place bit) under their keys in a
// "zams" object (distance_ly, in_range, ...), the twin of the star's unit after distance_ly.
OutputRow zamskeyed(const Zams& zams, const Star& star, unsigned place);
// {distance_ly, in_range, kind, side, note}; for a star given in another unit, its twin
// (distance_pc, ...) after distance_ly.
nlohmann::ordered_json zamsjson(const Zams& zams, const Star& star);
// [{"code": ..., "message": ...}, ...]; empty when there is nothing to say.
nlohmann::ordered_json warningsjson(const std::vector<ScanWarning>& warnings);
// {"star": ..., "steps": [...], "zams": ..., "status": ..., "warnings": [...]}; with `all`
// the steps have every column of --columns all.
nlohmann::ordered_json scanjson(const ScanResult& result, const Zams& zams, bool all = false);
// scanjson indented by two spaces, with a final line end. Text that is not UTF-8 (a name)
// is written with replacement characters rather than refused.
std::string scanjsontext(const ScanResult& result, const Zams& zams, bool all = false);

}  // namespace marivolt
