// `marivolt serve`: the model as a page in the browser, served by the program itself on this
// machine (loopback unless told otherwise), with the scan and catalogue API behind it.
#pragma once

namespace marivolt {

// argv[0] is "serve". Returns the exit status: 0 stopped by SIGINT or SIGTERM, 1 the server
// could not start (the port in use), 2 a usage error.
int runservecommand(int argc, char** argv);

}  // namespace marivolt
