// Sirius through the installed engine, as a user's own program would call it: build the star,
// scan it, find its ZAMS distance. Checks the figures the interactive program prints for the
// same star and exits non-zero, saying which, when one differs.
#include <cmath>
#include <cstdio>
#include <marivolt/marivolt.hpp>
#include <string>

namespace {

int failures = 0;

void expectnear(const char* what, double value, double expected, double tolerance) {
  if (std::fabs(value - expected) <= tolerance) return;
  std::fprintf(stderr, "%s = %.9g, expected %.9g\n", what, value, expected);
  ++failures;
}

}  // namespace

int main() {
  marivolt::StarRequest request;
  request.name = "Sirius";
  request.ly = 8.7;
  request.vmag = -1.42;
  request.type = "A1";
  request.cls = "V";
  request.chemistry = "schwarzschild";
  const marivolt::Result<marivolt::BuiltStar> built = marivolt::build_star(request);
  if (!built) {
    std::fprintf(stderr, "build_star: %s\n", built.error().message().c_str());
    return 1;
  }

  const marivolt::ScanResult result = marivolt::scan(built->star);
  if (result.end != marivolt::ScanEnd::complete || result.undefined() ||
      result.steps.size() != static_cast<std::size_t>(marivolt::kScanSteps)) {
    std::fprintf(stderr, "the scan of Sirius did not give %d defined steps\n",
                 marivolt::kScanSteps);
    return 1;
  }
  // The dialogue prints these ratios with %f: step 0 at 9.135 ly, step 19 at 8.3085 ly.
  expectnear("distance of step 0", result.steps.front().distance_ly, 9.135, 1e-12);
  expectnear("distance of step 19", result.steps.back().distance_ly, 8.3085, 1e-12);
  expectnear("Lnuc/Lstar of step 0", result.steps.front().nuclear_ratio, 0.312766, 5e-7);
  expectnear("Lnuc/Lstar of step 19", result.steps.back().nuclear_ratio, 0.616576, 5e-7);

  const marivolt::Zams zams = marivolt::find_zams(result);
  const std::string note = marivolt::zams_note(zams);
  const std::string expected = "ZAMS distance 7.79 ly (outside the scanned range, nearer)";
  if (zams.kind != marivolt::ZamsKind::crossing || zams.side != marivolt::ZamsSide::nearer ||
      !zams.distance_ly || note != expected) {
    std::fprintf(stderr, "ZAMS: \"%s\", expected \"%s\"\n", note.c_str(), expected.c_str());
    ++failures;
  } else {
    expectnear("ZAMS distance", *zams.distance_ly, 7.79, 0.005);
  }

  // The version's parts and its string agree; the output table names the step's columns.
  const std::string version = std::to_string(MARIVOLT_VERSION_MAJOR) + "." +
                              std::to_string(MARIVOLT_VERSION_MINOR) + "." +
                              std::to_string(MARIVOLT_VERSION_PATCH);
  if (version != MARIVOLT_VERSION_STRING) {
    std::fprintf(stderr, "version %s, its parts %s\n", MARIVOLT_VERSION_STRING, version.c_str());
    ++failures;
  }
  const marivolt::OutputRow nominal = marivolt::step_outputs(result.steps[10]);
  if (nominal.size() < 2 || nominal[1].first != "distance_ly") {
    std::fprintf(stderr, "the step's second output is not distance_ly\n");
    ++failures;
  }

  if (failures != 0) return 1;
  std::printf("%s (marivolt %s)\n", note.c_str(), MARIVOLT_VERSION_STRING);
  return 0;
}
