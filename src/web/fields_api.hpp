// `/api/fields`: the table of the star's input fields as JSON, the same text as
// `marivolt fields --format json`; `/api/outputs`: the table of output quantities, the same
// text as `marivolt fields --outputs --format json` (the page's table headings come from it).
#pragma once

#include <string>

namespace marivolt::web {

std::string fieldtablejson();
std::string outputtablejson();

}  // namespace marivolt::web
