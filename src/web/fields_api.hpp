// `/api/fields`: the table of the star's input fields as JSON, the same text as
// `marivolt fields --format json`.
#pragma once

#include <string>

namespace marivolt::web {

std::string fieldtablejson();

}  // namespace marivolt::web
