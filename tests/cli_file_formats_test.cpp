// What a file's name says: `--plot` draws SVG, PNG or PDF by the extension (refusing any other
// before the work starts), and `--output` without `--format` writes the format its extension
// names. Through the built executable, for scan and batch alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/file_formats.hpp"
#include "render/hr_plot.hpp"
#include "render/picture.hpp"
#include "render/scan_plot.hpp"
#include "support/cli_run.hpp"

namespace marivolt {
namespace {

using testing::CommandRun;
using testing::readfile;
using testing::runmarivolt;
using testing::ScratchFolder;
using Args = std::vector<std::string>;

const Args kSirius = {"scan", "--ly", "8.7", "--vmag", "-1.42", "--type", "A1"};
const char* kCatalogue = "name,ly,vmag,type\nSirius,8.7,-1.42,A1\nVega,25,0.03,A0\n";

Args with(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::uint32_t bigendian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i)
    value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
  return value;
}

// A file's picture format by its signature; for a PNG, its size from the IHDR chunk.
struct Sniffed {
  std::string format;
  int width = 0, height = 0;
};
Sniffed sniff(const std::string& bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n") && bytes.size() > 24 &&
      bytes.compare(12, 4, "IHDR") == 0)
    return {"png", static_cast<int>(bigendian(bytes, 16)), static_cast<int>(bigendian(bytes, 20))};
  if (bytes.starts_with("%PDF-") && bytes.find("%%EOF") != std::string::npos) return {"pdf"};
  if (bytes.starts_with("<?xml") && bytes.find("</svg>") != std::string::npos) return {"svg"};
  return {"unknown"};
}

TEST(FileFormats, NamesAndTheirFormats) {
  struct Case {
    const char* path;
    const char* extension;
    std::optional<PictureFormat> picture;
    std::optional<std::string> data;
  };
  const Case cases[] = {
      {"-", "", PictureFormat::svg, std::nullopt},
      {"plot", "", PictureFormat::svg, std::nullopt},
      {".png", "", PictureFormat::svg, std::nullopt},  // a hidden file, not an extension
      {"dir.png/plot", "", PictureFormat::svg, std::nullopt},
      {"a.svg", "svg", PictureFormat::svg, std::nullopt},
      {"slides/Sirius.PNG", "png", PictureFormat::png, std::nullopt},
      {"a.b.pdf", "pdf", PictureFormat::pdf, std::nullopt},
      {"a.jpg", "jpg", std::nullopt, std::nullopt},
      {"a.", "", PictureFormat::svg, std::nullopt},
      {"rows.CSV", "csv", std::nullopt, "csv"},
      {"rows.json", "json", std::nullopt, "json"},
      {"rows.jsonl", "jsonl", std::nullopt, "json"},
      {"rows.txt", "txt", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(extensionof(c.path), c.extension);
    EXPECT_EQ(pictureformatof(c.path), c.picture);
    EXPECT_EQ(dataformatof(c.path), c.data);
  }
}

TEST(FileFormats, PlotByExtensionFromScanAndBatch) {
  struct Case {
    bool batch;
    const char* name;
    const char* format;
    int width, height;  // PNG only
  };
  const int sw = kScanPlotWidth * 2, sh = kScanPlotHeight * 2;
  const int hw = kHrPlotWidth * 2, hh = kHrPlotHeight * 2;
  const Case cases[] = {
      {false, "sirius.png", "png", sw, sh}, {false, "sirius.PDF", "pdf", 0, 0},
      {false, "sirius.svg", "svg", 0, 0},   {false, "sirius", "svg", 0, 0},
      {true, "stars.png", "png", hw, hh},   {true, "stars.pdf", "pdf", 0, 0},
      {true, "stars.svg", "svg", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const Args args = c.batch ? Args{"batch", "-", "--quiet", "--output", "rows.csv"} : kSirius;
    const CommandRun run =
        runmarivolt(with(args, {"--plot", c.name}), c.batch ? kCatalogue : "", folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const Sniffed picture = sniff(readfile(folder.path() / c.name));
    EXPECT_EQ(picture.format, c.format);
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(picture.height, c.height);
  }
}

TEST(FileFormats, AnotherPictureExtensionIsRefusedBeforeAnyWork) {
  const std::vector<Args> runs = {
      with(kSirius, {"--plot", "sirius.jpg", "--output", "rows.csv"}),
      {"batch", "-", "--output", "rows.csv", "--plot", "sirius.jpg"},
  };
  for (const Args& args : runs) {
    SCOPED_TRACE(args[0]);
    ScratchFolder folder;
    const CommandRun run = runmarivolt(args, kCatalogue, folder.path());
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("--plot sirius.jpg: .jpg is not a picture format; name the file .svg, "
                           ".png or .pdf"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(folder.names().empty()) << folder.names().front();
  }
}

TEST(FileFormats, OutputFormatFromTheExtensionUnlessGiven) {
  struct Case {
    Args args;
    const char* file;
    const char* starts;  // the file begins with it
  };
  const Case cases[] = {
      {with(kSirius, {"--output", "r.json"}), "r.json", "{\n  \"star\": {"},
      {with(kSirius, {"-o", "r.CSV"}), "r.CSV", "name,step,distance_ly,"},
      {with(kSirius, {"--output", "r.txt"}), "r.txt", "star\n  distance   8.7 ly"},
      {with(kSirius, {"--output", "r.json", "--format", "csv"}), "r.json", "name,step,distance_ly,"},
      {with(kSirius, {"--output", "r.csv", "-f", "table"}), "r.csv", "star\n"},
      {{"batch", "-", "--quiet", "--output", "r.jsonl"}, "r.jsonl", "{\"name\":\"Sirius\""},
      {{"batch", "-", "--quiet", "--output", "r.json"}, "r.json", "{\"name\":\"Sirius\""},
      {{"batch", "-", "--quiet", "--output", "r.txt"}, "r.txt", "name,ly,vmag,type,line"},
      {{"batch", "-", "--quiet", "--output", "r.json", "--format", "csv"}, "r.json", "name,ly,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    ScratchFolder folder;
    const CommandRun run = runmarivolt(c.args, kCatalogue, folder.path());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string text = readfile(folder.path() / c.file);
    EXPECT_TRUE(text.starts_with(c.starts)) << text.substr(0, 80);
  }
}

}  // namespace
}  // namespace marivolt
