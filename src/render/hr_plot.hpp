// The catalogue as a Hertzsprung-Russell diagram: log Teff (decreasing to the right) against
// log L/Lsun, one point per `ok` row coloured by its verdict, over the classification's
// white-dwarf, red-dwarf and red-giant boxes. Fed row by row from finished output rows; holds at
// most a fixed number of points (a deterministic sample beyond it), so memory stays bounded.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace marivolt {

inline constexpr int kHrPlotWidth = 800;
inline constexpr int kHrPlotHeight = 600;
inline constexpr std::size_t kHrMaxPoints = 5000;

// The fields of one output row the diagram reads.
struct HrRow {
  std::string name;
  std::string status;                // ok, luminosity_limit, model_undefined, error
  std::optional<double> teff;        // K
  std::optional<double> luminosity;  // L/Lsun at the nominal distance
  std::optional<double> ratio;       // Lnuc/Lobserved at the nominal distance
  std::string verdict;               // PosAge or NegAge, read when ratio is absent
};

class HrDiagram {
 public:
  // `source` names the catalogue in the title (may be empty).
  explicit HrDiagram(std::string source = "", std::size_t maxpoints = kHrMaxPoints);
  void add(const HrRow& row);
  std::string svg() const;

  std::uint64_t rows() const { return rows_; }
  std::uint64_t plottable() const { return plottable_; }
  std::size_t drawn() const { return points_.size(); }

  struct Point {
    double logt, logl;  // log10 K, log10 L/Lsun
    bool positive_age;
    std::string name;  // cut to a label's length
  };
  // The points drawn: every plottable row, or a sample of maxpoints of them.
  const std::vector<Point>& points() const { return points_; }

 private:
  std::string source_;
  std::size_t maxpoints_;
  std::vector<Point> points_;
  std::uint64_t rows_ = 0, plottable_ = 0, posage_ = 0;
  // Rows not plotted, by reason: error, luminosity_limit, model_undefined, incomplete.
  std::uint64_t errors_ = 0, limits_ = 0, undefined_ = 0, incomplete_ = 0;
  std::mt19937_64 random_;  // fixed seed: the same rows give the same sample
};

}  // namespace marivolt
