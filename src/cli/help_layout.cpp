#include "cli/help_layout.hpp"

#include <string>
#include <vector>

namespace marivolt {

namespace {

class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_group(std::string group, bool positional,
                         std::vector<const CLI::Option*> opts) const override {
    std::string text = CLI::Formatter::make_group(std::move(group), positional, std::move(opts));
    return text.substr(text.find_first_not_of('\n'));
  }
  // The positionals' group, set off from the options like the other groups.
  std::string make_positionals(const CLI::App* app) const override {
    std::string text = CLI::Formatter::make_positionals(app);
    return text.empty() ? text : text + "\n";
  }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    return CLI::Formatter::make_usage(app, std::move(name)) + "\n";
  }
};

}  // namespace

std::shared_ptr<CLI::Formatter> helpformatter(std::size_t width) {
  auto formatter = std::make_shared<HelpFormatter>();
  formatter->column_width(width);
  formatter->label("REQUIRED", "");  // the text says what is required
  return formatter;
}

}  // namespace marivolt
