// The public face: marivolt/marivolt.hpp includes every public header, and the generated
// version header agrees with the program's version.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "marivolt/marivolt.hpp"
#include "rows/version.hpp"

namespace marivolt {
namespace {

TEST(PublicHeaders, TheUmbrellaHeaderIncludesEveryOne) {
  const std::filesystem::path dir = std::filesystem::path(MARIVOLT_SOURCE_DIR) / "include/marivolt";
  std::ifstream in(dir / "marivolt.hpp");
  std::stringstream text;
  text << in.rdbuf();
  int headers = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".hpp" || name == "marivolt.hpp") continue;
    ++headers;
    EXPECT_NE(text.str().find("#include \"marivolt/" + name + "\""), std::string::npos) << name;
  }
  EXPECT_GE(headers, 5);
  // Generated in the build folder, not in include/.
  EXPECT_NE(text.str().find("#include \"marivolt/version.hpp\""), std::string::npos);
}

TEST(PublicHeaders, VersionHeaderIsTheProgramsVersion) {
  const std::string parts = std::to_string(MARIVOLT_VERSION_MAJOR) + "." +
                            std::to_string(MARIVOLT_VERSION_MINOR) + "." +
                            std::to_string(MARIVOLT_VERSION_PATCH);
  EXPECT_EQ(parts, MARIVOLT_VERSION_STRING);
  EXPECT_STREQ(programversion(), MARIVOLT_VERSION_STRING);
  EXPECT_EQ(versiontext().rfind("marivolt " + parts + "\n", 0), 0u);
}

}  // namespace
}  // namespace marivolt
