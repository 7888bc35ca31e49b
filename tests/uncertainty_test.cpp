// Error bars by Monte Carlo: the random stream and its keys, the normal variates, type-7
// percentiles and Welford's moments, the refusals of the error fields, and the draws against
// what they must give: the nominal values exactly when every error is 0, linear propagation
// for small errors, Phi(-2) of the draws dropped for a 50 % parallax error, a warm-started
// ZAMS solve that finds the full search's crossing.
#include "marivolt/uncertainty.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/zams_warm.hpp"

namespace marivolt {
namespace {

bool same(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

Star built(const StarRequest& q) {
  const Result<BuiltStar> b = build_star(q);
  EXPECT_TRUE(b.ok()) << (b.ok() ? "" : b.error().message());
  return b.ok() ? b->star : Star{};
}

StarRequest sirius() {
  StarRequest q;
  q.ly = 8.6;
  q.vmag = -1.46;
  q.teff = 9940;
  return q;
}

// The star's request with the error fields of `errors` added.
StarRequest witherrors(StarRequest star, const StarRequest& errors) {
  star.ly_error = errors.ly_error;
  star.pc_error = errors.pc_error;
  star.parallax_error = errors.parallax_error;
  star.parallax_mas_error = errors.parallax_mas_error;
  star.au_error = errors.au_error;
  star.vmag_error = errors.vmag_error;
  star.teff_error = errors.teff_error;
  star.samples = errors.samples;
  star.seed = errors.seed;
  return star;
}

ErrorPlan planof(const StarRequest& star, const StarRequest& errors) {
  const auto plan = build_errors(witherrors(star, errors));
  EXPECT_TRUE(plan.ok()) << (plan.ok() ? "" : plan.error().message());
  EXPECT_TRUE(plan.ok() && plan->has_value());
  return plan.ok() && *plan ? **plan : ErrorPlan{};
}

struct MonteCarlo {
  Star star;
  ErrorPlan plan;
  std::vector<Draw> draws;
  Uncertainty result;
};

MonteCarlo run(const StarRequest& q, const StarRequest& e) {
  MonteCarlo r;
  r.star = built(q);
  r.plan = planof(q, e);
  const DrawPlan plan(r.star, find_zams(scan(r.star)), r.plan);
  r.draws = draw_all(plan);
  r.result = summarize(r.plan, r.draws);
  return r;
}

TEST(UncertaintyRandom, PhiloxKnownAnswerAndKeys) {
  // Philox4x64-10 with counter and key all zero, from the generator's published test vectors.
  const std::array<std::uint64_t, 4> zero = draw_bits(0, 0, 0);
  EXPECT_EQ(zero[0], 0x16554d9eca36314cULL);
  EXPECT_EQ(zero[1], 0xdb20fe9d672d0fdcULL);
  EXPECT_EQ(zero[2], 0xd7e772cee186176bULL);
  EXPECT_EQ(zero[3], 0x7e68b68aec7ba23bULL);

  // Each of seed, row and draw changes every deviate; the same three give the same bits.
  const Deviates base = draw_deviates(1, 0, 7);
  const Deviates again = draw_deviates(1, 0, 7);
  EXPECT_TRUE(same(base.distance, again.distance) && same(base.vmag, again.vmag) &&
              same(base.teff, again.teff));
  for (const Deviates& other : {draw_deviates(2, 0, 7), draw_deviates(1, 1, 7),
                                draw_deviates(1, 0, 8), draw_deviates(kMaxSeed, 0, 7)}) {
    EXPECT_FALSE(same(base.distance, other.distance));
    EXPECT_FALSE(same(base.vmag, other.vmag));
    EXPECT_FALSE(same(base.teff, other.teff));
  }
}

TEST(UncertaintyRandom, NormalQuantileAndMoments) {
  struct Case {
    double p, z;
  };
  const Case cases[] = {{0.5, 0.0},
                        {0.975, 1.959963984540054},
                        {0.02275013194817921, -2.0},
                        {0.8413447460685429, 1.0},
                        {1e-10, -6.361340902404056}};
  for (const Case& c : cases) EXPECT_NEAR(normal_quantile(c.p), c.z, 1e-12) << c.p;

  // A million deviates: mean 0, variance 1, and the one-sigma fraction of a normal.
  RunningMoments m;
  int inside = 0;
  constexpr int kN = 1000000;
  for (int i = 0; i < kN; ++i) {
    const double z = draw_deviates(5, 3, static_cast<std::uint64_t>(i)).vmag;
    m.add(z);
    inside += std::fabs(z) < 1;
  }
  EXPECT_NEAR(m.mean, 0.0, 5 / std::sqrt(kN));
  EXPECT_NEAR(m.std(), 1.0, 5 * std::sqrt(0.5 / kN));
  const double p1 = 0.6826894921370859;
  EXPECT_NEAR(static_cast<double>(inside) / kN, p1, 5 * std::sqrt(p1 * (1 - p1) / kN));
}

TEST(UncertaintyStatistics, PercentilesType7AndWelford) {
  const std::vector<double> v = {1, 2, 3, 4};
  struct Case {
    double p, q;
  };
  for (const Case& c : {Case{0, 1}, {25, 1.75}, {50, 2.5}, {84, 3.52}, {100, 4}})
    EXPECT_NEAR(percentile(v, c.p), c.q, 1e-15) << c.p;
  EXPECT_EQ(percentile(std::vector<double>{7.5}, 16), 7.5);
  EXPECT_TRUE(std::isnan(percentile(std::vector<double>{}, 50)));

  // Equal values: exactly the value and 0, where a sum of squares would leave rounding.
  RunningMoments equal;
  for (int i = 0; i < 1000; ++i) equal.add(0.1);
  EXPECT_TRUE(same(equal.mean, 0.1));
  EXPECT_TRUE(same(equal.std(), 0.0));
  const std::vector<double> tenths(1000, 0.1);
  for (double p : default_percentiles()) EXPECT_TRUE(same(percentile(tenths, p), 0.1));

  RunningMoments m;
  for (double x : {2, 4, 4, 4, 5, 5, 7, 9}) m.add(x);
  EXPECT_DOUBLE_EQ(m.mean, 5.0);
  EXPECT_DOUBLE_EQ(m.std(), std::sqrt(32.0 / 7));
  RunningMoments one;
  one.add(3);
  EXPECT_EQ(one.std(), 0.0);
  EXPECT_TRUE(std::isnan(RunningMoments{}.std()));

  struct Key {
    double p;
    const char* key;
  };
  for (const Key& k : {Key{2.5, "q02_5"},
                       {16, "q16"},
                       {50, "q50"},
                       {97.5, "q97_5"},
                       {99.9, "q99_9"},
                       {0.5, "q00_5"},
                       {100, "q100"},
                       {0, "q00"}})
    EXPECT_EQ(percentile_key(k.p), k.key);
}

TEST(UncertaintyFields, RefusalsNameTheField) {
  struct Case {
    const char* what;
    StarRequest star;
    StarRequest errors;
    const char* message;  // empty: accepted
  };
  StarRequest pc = sirius();
  pc.ly.reset();
  pc.pc = 2.64;
  StarRequest typed = sirius();
  typed.teff.reset();
  typed.type = "A1";
  StarRequest bare = sirius();
  bare.teff.reset();
  auto e = [](auto set) {
    StarRequest r;
    set(r);
    return r;
  };
  const Case cases[] = {
      {"negative", sirius(), e([](StarRequest& r) { r.ly_error = -0.1; }),
       "ly_error: -0.1 is not a finite error >= 0"},
      {"nan", sirius(), e([](StarRequest& r) { r.vmag_error = NAN; }),
       "vmag_error: nan is not a finite error >= 0"},
      {"inf", sirius(), e([](StarRequest& r) { r.teff_error = INFINITY; }),
       "teff_error: inf is not a finite error >= 0"},
      {"other unit", sirius(), e([](StarRequest& r) { r.parallax_mas_error = 1.58; }),
       "parallax_mas_error: 1.58 needs the distance parallax_mas, but the distance is given as "
       "ly"},
      {"other unit, pc", pc, e([](StarRequest& r) { r.ly_error = 0.1; }),
       "ly_error: 0.1 needs the distance ly, but the distance is given as pc"},
      {"no temperature", bare, e([](StarRequest& r) { r.teff_error = 100; }),
       "teff_error: 100 needs teff or type"},
      {"type", typed, e([](StarRequest& r) { r.teff_error = 100; }), ""},
      {"zero errors", sirius(), e([](StarRequest& r) { r.ly_error = 0; }), ""},
      {"samples low", sirius(), e([](StarRequest& r) {
         r.ly_error = 0.1;
         r.samples = 9;
       }),
       "samples: 9 is not a whole number from 10 to 1000000"},
      {"samples high", sirius(), e([](StarRequest& r) {
         r.ly_error = 0.1;
         r.samples = 1e6 + 1;
       }),
       "samples: 1000001 is not a whole number from 10 to 1000000"},
      {"samples fraction", sirius(), e([](StarRequest& r) {
         r.ly_error = 0.1;
         r.samples = 10.5;
       }),
       "samples: 10.5 is not a whole number from 10 to 1000000"},
      {"samples alone", sirius(), e([](StarRequest& r) { r.samples = 100; }),
       "samples: 100 needs an error field (ly_error ... teff_error)"},
      {"seed alone", sirius(), e([](StarRequest& r) { r.seed = 3; }),
       "seed: 3 needs an error field (ly_error ... teff_error)"},
      {"seed negative", sirius(), e([](StarRequest& r) {
         r.vmag_error = 0.1;
         r.seed = -1;
       }),
       "seed: -1 is not a whole number from 0 to 9007199254740992"},
      {"seed high", sirius(), e([](StarRequest& r) {
         r.vmag_error = 0.1;
         r.seed = 0x1p53 * 2;
       }),
       "seed: 18014398509481984 is not a whole number from 0 to 9007199254740992"},
      {"seed limit", sirius(), e([](StarRequest& r) {
         r.vmag_error = 0.1;
         r.seed = 0x1p53;
       }),
       ""},
  };
  for (const Case& c : cases) {
    const auto plan = build_errors(witherrors(c.star, c.errors));
    if (*c.message) {
      ASSERT_FALSE(plan.ok()) << c.what;
      EXPECT_EQ(plan.error().message(), c.message) << c.what;
    } else {
      ASSERT_TRUE(plan.ok()) << c.what << ": " << plan.error().message();
      EXPECT_TRUE(plan->has_value()) << c.what;
    }
  }
  const auto none = build_errors(sirius());
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none->has_value());
}

TEST(UncertaintyDraws, ZeroErrorsGiveTheNominalValuesExactly) {
  StarRequest q = sirius();
  q.ly.reset();
  q.parallax_mas = 379.21;
  StarRequest e;
  e.parallax_mas_error = 0;
  e.vmag_error = 0;
  e.teff_error = 0;
  e.samples = 50;
  const MonteCarlo r = run(q, e);
  const Step nominal = model_at(r.star, r.star.distance_ly);
  const Zams zams = find_zams(scan(r.star));
  ASSERT_TRUE(zams.distance_ly);
  const struct {
    const char* name;
    double value;
  } expected[] = {
      {"distance_ly", r.star.distance_ly},
      {"distance_parallax_mas", 379.21},
      {"luminosity_lsun", nominal.model.luminosity_lsun},
      {"mass_msun", nominal.model.mass_msun},
      {"radius_rsun", nominal.model.radius_rsun},
      {"central_temperature_k", nominal.model.central_temperature_k},
      {"central_density_kg_m3", nominal.model.central_density_kg_m3},
      {"nuclear_ratio", nominal.nuclear_ratio},
      {"zams_distance_ly", *zams.distance_ly},
      {"zams_distance_parallax_mas", lightyears_to(DistanceUnit::parallax_mas, *zams.distance_ly)},
  };
  EXPECT_EQ(r.result.samples, 50);
  EXPECT_EQ(r.result.dropped + r.result.luminosity_limit + r.result.undefined, 0);
  for (const auto& x : expected) {
    const QuantitySummary* s = r.result.find(x.name);
    ASSERT_NE(s, nullptr) << x.name;
    EXPECT_EQ(s->count, 50) << x.name;
    for (double p : s->percentiles) EXPECT_TRUE(same(p, x.value)) << x.name << " " << p;
    EXPECT_TRUE(same(s->mean, x.value)) << x.name;
    EXPECT_TRUE(same(s->std, 0.0)) << x.name;
  }
  // The star is nearer than its ZAMS distance: no age, nothing past the ZAMS.
  EXPECT_EQ(r.result.find("age_yr")->count, 0);
  EXPECT_TRUE(std::isnan(r.result.find("age_yr")->mean));
  EXPECT_EQ(r.result.p_past_zams, nominal.positive_age() ? 1.0 : 0.0);
  // A lone distance error models each draw once, with the nominal ZAMS distance.
  for (const Draw& d : r.draws) EXPECT_EQ(d.evaluations, 1);
}

// Q of the star with one input moved by h, for the central differences.
struct Moved {
  double ly = 0, vmag = 0, teff = 0;
};
std::vector<double> quantitiesat(const StarRequest& base, Moved m) {
  StarRequest q = base;
  *q.ly += m.ly;
  *q.vmag += m.vmag;
  *q.teff += m.teff;
  const Star star = built(q);
  const Step s = model_at(star, star.distance_ly);
  const Zams z = find_zams(scan(star));
  return {s.model.luminosity_lsun,       s.model.mass_msun,
          s.model.radius_rsun,           s.model.central_temperature_k,
          s.model.central_density_kg_m3, s.nuclear_ratio,
          z.distance_ly.value_or(NAN)};
}

TEST(UncertaintyDraws, SmallErrorsAgreeWithLinearPropagation) {
  const StarRequest q = sirius();
  StarRequest e;
  e.ly_error = 0.086;  // 1 %
  e.vmag_error = 0.02;
  e.teff_error = 50;
  constexpr int kDraws = 100000;
  e.samples = kDraws;
  const MonteCarlo r = run(q, e);
  ASSERT_EQ(r.result.dropped + r.result.luminosity_limit + r.result.undefined, 0);

  const char* names[] = {
      "luminosity_lsun",       "mass_msun",     "radius_rsun",     "central_temperature_k",
      "central_density_kg_m3", "nuclear_ratio", "zams_distance_ly"};
  std::vector<double> variance(7, 0.0);
  const Moved steps[] = {{*e.ly_error, 0, 0}, {0, *e.vmag_error, 0}, {0, 0, *e.teff_error}};
  for (const Moved& h : steps) {
    const std::vector<double> up = quantitiesat(q, h);
    const std::vector<double> down = quantitiesat(q, {-h.ly, -h.vmag, -h.teff});
    // (Q(x + h) - Q(x - h)) / 2h times the error h.
    for (int i = 0; i < 7; ++i) variance[i] += (up[i] - down[i]) / 2 * ((up[i] - down[i]) / 2);
  }
  // The 16 and 84 % points of n normal draws scatter by sqrt(p (1 - p) / n) / phi(z_p) of
  // sigma each: 0.0048 sigma at 100,000 draws. Allow five of that for the half-width, plus
  // 1 % for what a first-order propagation leaves out at these errors.
  const double phi = std::exp(-0.5 * 0.9944578832097535 * 0.9944578832097535) / 2.5066282746310002;
  const double scatter = std::sqrt(0.16 * 0.84 / kDraws) / phi;
  const double tolerance = 5 * scatter + 0.01;
  for (int i = 0; i < 7; ++i) {
    const QuantitySummary* s = r.result.find(names[i]);
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->count, kDraws) << names[i];
    const double halfwidth = (s->percentiles[3] - s->percentiles[1]) / 2;
    const double linear = std::sqrt(variance[i]);
    EXPECT_NEAR(halfwidth / linear, 1.0, tolerance)
        << names[i] << " " << halfwidth << " " << linear;
  }
}

TEST(UncertaintyDraws, HalfParallaxErrorDropsPhiOfMinusTwo) {
  StarRequest q = sirius();
  q.ly.reset();
  q.parallax_mas = 100;
  StarRequest e;
  e.parallax_mas_error = 50;
  constexpr int kDraws = 20000;
  e.samples = kDraws;
  const MonteCarlo r = run(q, e);
  const double p = 0.02275013194817921;  // Phi(-2)
  EXPECT_NEAR(static_cast<double>(r.result.dropped) / kDraws, p,
              4.5 * std::sqrt(p * (1 - p) / kDraws));
  for (const Draw& d : r.draws)
    EXPECT_EQ(d.status == DrawStatus::dropped, !(d.distance > 0)) << d.index;
  // Quantities count only the draws that have them.
  EXPECT_EQ(r.result.find("luminosity_lsun")->count,
            kDraws - r.result.dropped - r.result.luminosity_limit - r.result.undefined);
}

TEST(UncertaintyDraws, SeedsAndOrder) {
  const StarRequest q = sirius();
  StarRequest e;
  e.ly_error = 0.1;
  e.vmag_error = 0.05;
  e.teff_error = 150;
  e.samples = 40;
  const Star star = built(q);
  const Zams zams = find_zams(scan(star));
  const ErrorPlan plan = planof(q, e);
  const DrawPlan draws(star, zams, plan);
  const std::vector<Draw> forward = draw_all(draws);
  // In any order (as threads would take them), a draw is the same.
  for (int i = plan.settings.samples - 1; i >= 0; i -= 3) {
    const Draw d = draws.draw(i);
    EXPECT_TRUE(same(d.distance_ly, forward[i].distance_ly));
    EXPECT_TRUE(same(d.luminosity_lsun, forward[i].luminosity_lsun));
    EXPECT_TRUE(same(d.zams_distance_ly.value_or(0), forward[i].zams_distance_ly.value_or(0)));
  }
  ErrorPlan other = plan;
  other.settings.seed = 2;
  const std::vector<Draw> reseeded = draw_all(DrawPlan(star, zams, other));
  int differ = 0;
  for (int i = 0; i < plan.settings.samples; ++i)
    differ += !same(reseeded[i].luminosity_lsun, forward[i].luminosity_lsun);
  EXPECT_EQ(differ, plan.settings.samples);

  // The warm start finds the crossing the full search finds for the same drawn star (to the
  // ratio's rounding noise, some 1e-8), in a few models.
  int models = 0;
  for (const Draw& d : forward) {
    Star drawn = star;
    drawn.vmag = d.vmag;
    drawn.teff_k = d.teff_k;
    const Zams full = find_zams(scan(drawn));
    ASSERT_TRUE(full.distance_ly && d.zams_distance_ly) << d.index;
    EXPECT_NEAR(*d.zams_distance_ly / *full.distance_ly, 1.0, 5e-8) << d.index;
    models += d.evaluations;
  }
  EXPECT_LE(models, 6 * plan.settings.samples);
}

TEST(UncertaintyDraws, WarmZamsOnAKnownCurve) {
  // ratio = (d0 / d)^7 crosses 1 at d0; started 5 % off with a wrong slope.
  const double d0 = 7.79;
  int models = 0;
  const auto z = warmzams([&](double d) -> std::optional<double> { return std::pow(d0 / d, 7); },
                          d0 * 1.05, -5.0, 40, &models);
  ASSERT_TRUE(z);
  EXPECT_LE(z->a, d0 * (1 + 1e-15));
  EXPECT_GE(z->b, d0 * (1 - 1e-15));
  EXPECT_LE(z->b - z->a, kWarmZamsWidth * z->a);
  EXPECT_LE(models, 6);
  // A model missing on the way: nothing, and the caller searches in full.
  EXPECT_FALSE(warmzams(
      [](double d) -> std::optional<double> {
        if (d < 7.5) return std::nullopt;
        return std::pow(7.0 / d, 7);
      },
      8.0, -7.0));
}

}  // namespace
}  // namespace marivolt
