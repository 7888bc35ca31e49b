#include "web/fields_api.hpp"

#include "render/field_table.hpp"

namespace marivolt::web {

std::string fieldtablejson() {
  return fieldsjsontext();
}

}  // namespace marivolt::web
