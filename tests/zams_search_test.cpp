// The ZAMS search against the search it replaced (literal/zams): on a table of stars
// that reach every outcome and on a few hundred generated ones, the same kind and side and
// the same crossing to 1e-8 of its distance, with a final bracket across which Lnuc/Lobserved
// - 1 changes sign and that is 1e-9 of its distance wide (or adjacent doubles).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../bench/generated_catalogue.hpp"
#include "literal/zams.hpp"
#include "marivolt/marivolt.hpp"

namespace marivolt {
namespace {

struct Tally {
  long rows = 0;
  long evaluations = 0, referenceevaluations = 0;
};

// The search's answer for `result` holds to the reference's.
void expectlikereference(const ScanResult& result, Tally& tally) {
  const Zams z = find_zams(result);
  const Zams r = literal::findzams(result);
  ++tally.rows;
  tally.evaluations += z.evaluations;
  tally.referenceevaluations += r.evaluations;
  EXPECT_EQ(zams_kind_name(z.kind), std::string(zams_kind_name(r.kind)));
  EXPECT_EQ(zams_side_name(z.side), std::string(zams_side_name(r.side)));
  ASSERT_EQ(z.distance_ly.has_value(), r.distance_ly.has_value());
  if (!z.distance_ly) {
    // Nothing found: both searched both sides to the end.
    EXPECT_EQ(z.searched_near_ly, r.searched_near_ly);
    EXPECT_EQ(z.searched_far_ly, r.searched_far_ly);
    return;
  }
  const double d = *z.distance_ly, dr = *r.distance_ly;
  EXPECT_LE(std::fabs(d - dr), 1e-8 * dr) << d << " against " << dr;
  EXPECT_EQ(d, z.bracket_near_ly);
  EXPECT_TRUE(z.bracket_far_ly - z.bracket_near_ly <= 1e-9 * z.bracket_near_ly ||
              std::nextafter(z.bracket_near_ly, z.bracket_far_ly) >= z.bracket_far_ly)
      << z.bracket_near_ly << " " << z.bracket_far_ly;
  // The bracket straddles 1, on models computed afresh.
  const double ra = model_at(result.star, z.bracket_near_ly).nuclear_ratio;
  const double rb = model_at(result.star, z.bracket_far_ly).nuclear_ratio;
  EXPECT_NE(ra < 1, rb < 1) << ra << " " << rb;
  EXPECT_EQ(ra, z.ratio_near);
  EXPECT_EQ(rb, z.ratio_far);
}

StarRequest sirius() {
  StarRequest q;
  q.name = "Sirius_CMa";
  q.ly = 8.7;
  q.vmag = -1.42;
  q.type = "A1";
  q.cls = "V";
  q.chemistry = "schwarzschild";
  return q;
}

Star built(const StarRequest& q) {
  const Result<BuiltStar> b = build_star(q);
  EXPECT_TRUE(b.ok()) << (b.ok() ? "" : b.error().message());
  return b.ok() ? b->star : Star{};
}

TEST(ZamsSearch, AgreesWithTheReferenceOnEveryOutcome) {
  struct Case {
    const char* what;
    void (*change)(StarRequest&);
    ZamsKind kind;
    ZamsSide side;
  };
  const Case cases[] = {
      {"nearer", [](StarRequest&) {}, ZamsKind::crossing, ZamsSide::nearer},
      {"in range", [](StarRequest& q) { q.range = 20; }, ZamsKind::crossing, ZamsSide::in},
      {"in range, finest",
       [](StarRequest& q) {
         q.ly = 7.79;
         q.range = 0.1;
       },
       ZamsKind::crossing, ZamsSide::in},
      {"farther", [](StarRequest& q) { q.ly = 6; }, ZamsKind::crossing, ZamsSide::farther},
      {"far farther", [](StarRequest& q) { q.ly = 0.05; }, ZamsKind::crossing, ZamsSide::farther},
      {"far nearer", [](StarRequest& q) { q.ly = 900; }, ZamsKind::crossing, ZamsSide::nearer},
      {"jump",
       [](StarRequest& q) {
         q.ly = 314.311;
         q.vmag = 12.606;
         q.type = "O5.5";
         q.cls = "VI";
         q.chemistry.reset();
       },
       ZamsKind::jump, ZamsSide::farther},
      {"none: a hot star too faint for any distance",
       [](StarRequest& q) {
         q.ly = 2.3;
         q.vmag = 13.5;
         q.type = "B3";
       },
       ZamsKind::none, ZamsSide::none},
      {"undefined models: nothing searched",
       [](StarRequest& q) {
         q.type.reset();
         q.cls.reset();
         q.teff = 1e300;
       },
       ZamsKind::none, ZamsSide::none},
      {"no burning at all",
       [](StarRequest& q) {
         q.chemistry.reset();
         q.x = 0;
         q.y = 1;
         q.cno = 0;
         q.type = "M5";
       },
       ZamsKind::limit, ZamsSide::none},
      {"luminosity limit",
       [](StarRequest& q) {
         q.type = "F5";
         q.vmag = -1;
         q.ly = 5000;
       },
       ZamsKind::limit, ZamsSide::none},
  };
  Tally tally;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StarRequest q = sirius();
    c.change(q);
    const ScanResult result = scan(built(q));
    const Zams z = find_zams(result);
    EXPECT_EQ(zams_kind_name(z.kind), std::string(zams_kind_name(c.kind)));
    EXPECT_EQ(zams_side_name(z.side), std::string(zams_side_name(c.side)));
    expectlikereference(result, tally);
  }
}

TEST(ZamsSearch, AgreesWithTheReferenceOnGeneratedStars) {
  const std::vector<StarRequest> requests =
      bench::cataloguerequests(bench::generatedcatalogue(400, 77));
  Tally tally;
  int kinds[4] = {}, sides[4] = {};
  for (const StarRequest& q : requests) {
    const Result<BuiltStar> b = build_star(q);
    if (!b) continue;
    SCOPED_TRACE(*q.name);
    const ScanResult result = scan(b->star);
    expectlikereference(result, tally);
    const Zams z = find_zams(result);
    ++kinds[static_cast<int>(z.kind)];
    ++sides[static_cast<int>(z.side)];
  }
  // The sample reaches every outcome but jumps, which a generated star seldom meets.
  EXPECT_GT(tally.rows, 300);
  EXPECT_GT(kinds[static_cast<int>(ZamsKind::crossing)], 0);
  EXPECT_GT(kinds[static_cast<int>(ZamsKind::none)], 0);
  EXPECT_GT(kinds[static_cast<int>(ZamsKind::limit)], 0);
  for (int s = 0; s < 3; ++s) EXPECT_GT(sides[s], 0) << s;
  // Fewer models than the reference, which searched both sides to the end.
  EXPECT_LT(tally.evaluations * 3, tally.referenceevaluations * 2)
      << tally.evaluations << " against " << tally.referenceevaluations;
}

}  // namespace
}  // namespace marivolt
