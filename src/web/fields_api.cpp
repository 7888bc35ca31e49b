#include "web/fields_api.hpp"

#include "render/field_table.hpp"
#include "render/output_table.hpp"

namespace marivolt::web {

std::string fieldtablejson() {
  return fieldsjsontext();
}

std::string outputtablejson() {
  return outputsjsontext();
}

}  // namespace marivolt::web
