#include "cli/options.hpp"

#include <deque>
#include <map>
#include <stdexcept>

#include "marivolt/fields.hpp"
#include "rows/catalogue_input.hpp"

namespace marivolt {

namespace {

using W = std::string_view;

constexpr W kCommands[] = {"scan", "batch", "fields", "serve"};

constexpr W kScanFormats[] = {"table", "csv", "json"};
constexpr W kBatchFormats[] = {"csv", "json"};
constexpr W kFieldsFormats[] = {"table", "json"};
constexpr W kColumnSets[] = {"default", "all"};
constexpr W kDelimiters[] = {",", ";", "tab"};
constexpr W kHosts[] = {"127.0.0.1", "::1", "0.0.0.0"};

constexpr const char* kHelp = "Print this help message and exit";
constexpr const char* kVersion = "the version and the licence";
// The manual's words for the options every command has (its General options).
constexpr const char* kHelpManual = R"roff(After
.B marivolt
list the commands; after
.B scan
or
.BR batch ,
describe its options, output columns, status values and exit statuses; after
.B fields
or
.BR serve ,
its options.
Then exit.)roff";
constexpr const char* kVersionManual = R"roff(After
.BR marivolt ,
.BR scan ,
.BR batch ,
.B fields
or
.BR serve :
print the version, the copyright and the licence (MIT) and exit.)roff";

// Every command's own options in the order of its --help; scan's star fields are not here
// (the field table has them) and come after its version flag.
constexpr OptionDefinition kOptions[] = {
    {.command = "scan", .names = "-h,--help", .help = kHelp, .manual = kHelpManual},
    {.command = "scan", .names = "-V,--version", .help = kVersion, .manual = kVersionManual},
    {.command = "scan",
     .names = "-f,--format",
     .value = "F",
     .help = "table, csv or json (default: .csv, .json by --output's name, else table)",
     .group = "Output",
     .choices = kScanFormats,
     .manual = R"roff(.IR table ", " csv " or " json :
the form of the result (see
.BR OUTPUT );
default
.I csv
for an
.B \-\-output
file named
.IR .csv ,
.I json
for one named
.IR .json ,
otherwise
.IR table .
A
.B \-\-format
given wins over the file's name.)roff"},
    {.command = "scan",
     .names = "--columns",
     .value = "SET",
     .help = "default, or all: every quantity the report prints for a step (CSV, JSON)",
     .group = "Output",
     .choices = kColumnSets,
     .manual = R"roff(.I default
(the default) or
.IR all ,
which adds to the CSV and JSON steps every quantity the report prints for a step (see
.BR "Every quantity" );
the table keeps its columns, and
.B \-\-columns all
with the table is refused (exit status 2).)roff"},
    {.command = "scan",
     .names = "-o,--output",
     .value = "FILE",
     .help = "write the results to FILE (default, or -: standard output)",
     .group = "Output",
     .file = true,
     .manual = R"roff(Write the result to
.I FILE
instead of standard output
.RB ( \-
is standard output).)roff"},
    {.command = "scan",
     .names = "--report",
     .value = "FILE",
     .help = "also write the report, in the marivolt.txt layout (- for stdout)",
     .group = "Output",
     .file = true,
     .manual = R"roff(Also write the report in the layout of
.I marivolt.txt
to
.I FILE
.RB ( \-
writes it to standard output, when the result goes to a file).)roff"},
    {.command = "scan",
     .names = "--plot",
     .value = "FILE",
     .help = "also draw the scan: FILE.svg, .png or .pdf (- for SVG on stdout)",
     .group = "Output",
     .file = true,
     .manual =
         R"roff(Also draw Lnuc/Lobserved against the distance as a picture: the twenty steps coloured
by verdict, the line ratio\~=\~1, the ZAMS distance (an arrow at the edge when it lies outside
the scanned range), the nominal distance and the white-dwarf, red-dwarf and red-giant steps.
The name's extension chooses the format:
.I .svg
(also a name without one, and
.BR \- ),
.I .png
(twice the SVG's size in pixels) or
.IR .pdf ;
any other extension is a usage error, before the scan.)roff"},
    {.command = "scan",
     .names = "--uncertainty",
     .value = "FILE",
     .help = "also write the error bars as CSV, a row per quantity",
     .group = "Output",
     .file = true,
     .manual = R"roff(Also write the error bars as CSV: a row per quantity with
.BR quantity ,
.BR q02_5 ,
.BR q16 ,
.BR q50 ,
.BR q84 ,
.BR q97_5 ,
.BR mean ,
.BR std .)roff"},
    {.command = "scan",
     .names = "--draws",
     .value = "FILE",
     .help = "also write every draw as CSV",
     .group = "Output",
     .file = true,
     .manual =
         R"roff(Also write every draw as CSV: the drawn inputs, its status, the step columns and its ZAMS
distance.)roff"},
    {.command = "scan",
     .names = "--plot-draws",
     .value = "FILE",
     .help = "also draw histograms of the draws: FILE.svg, .png or .pdf",
     .group = "Output",
     .file = true,
     .manual =
         R"roff(Also draw histograms of the draws (SVG, PNG or PDF by the name's extension): the drawn
distance and the ZAMS distance on one distance axis, and the luminosity.
With errors,
.B \-\-plot
also shades the 16\(en84\~% bands of the distance and of the ZAMS distance.)roff"},
    {.command = "scan",
     .names = "--no-sync",
     .help = "do not flush the files to the disk (faster; a crash may lose them)",
     .group = "Output",
     .manual =
         R"roff(Do not flush the files to the disk. Without it each file is flushed before it is renamed
into place and its folder after, so that a crash or a power loss leaves the old file or the
whole new one.)roff"},

    {.command = "batch", .names = "-h,--help", .help = kHelp, .manual = kHelpManual},
    {.command = "batch",
     .names = "FILE",
     .help = "the catalogues (CSV, VizieR, ECSV, VOTable, FITS), in order; - for stdin",
     .group = "Input",
     .file = true,
     .repeatable = true},
    {.command = "batch",
     .names = "--delimiter",
     .value = "D",
     .help = "the cells' separator: ',', ';' or tab (default: the header's)",
     .group = "Input",
     .choices = kDelimiters,
     .manual =
         R"roff(The separator of the catalogue's cells: a comma, a semicolon, or a tab (given as
.BR tab ,
.B \et
or the character itself).
Without it the header line tells: of the three, the one that splits it into the most
column names of a field (a comma on a tie; where none names a field, the one giving the
most cells).
The output is CSV with commas whatever the input's separator.)roff"},
    {.command = "batch",
     .names = "--input-format",
     .value = "F",
     .help = "auto (default), csv, vizier, ecsv, votable or fits",
     .group = "Input"},
    {.command = "batch",
     .names = "--table",
     .value = "N",
     .help = "the file's N-th table (VizieR, VOTable, FITS; default 1)",
     .group = "Input"},
    {.command = "batch",
     .names = "--map",
     .value = "COLUMN=FIELD",
     .help = "COLUMN gives FIELD, whatever its name (repeatable)",
     .group = "Input",
     .repeatable = true},
    {.command = "batch", .names = "-V,--version", .help = kVersion, .manual = kVersionManual},
    {.command = "batch",
     .names = "-o,--output",
     .value = "FILE",
     .help = "where the rows go (default -, standard output)",
     .group = "Output",
     .file = true,
     .manual = R"roff(Write the rows to
.IR FILE ;
.B \-
(the default) writes standard output.
The rows go to
.IR FILE.partial ,
flushed row by row, and the file is renamed to
.I FILE
when the run ends.
.I FILE
(or its
.IR FILE.partial )
may not be the catalogue itself, by any name or on standard input (the same device and
inode): that is refused with exit status 2 and nothing is touched.
.I FILE.partial
is made new, never through a symbolic link, and only a regular file is continued by
.BR \-\-resume ;
a link or anything else there is refused (exit status 2) and left as it is.)roff"},
    {.command = "batch",
     .names = "-f,--format",
     .value = "F",
     .help = "csv or json, JSON Lines (default: json for a .json or .jsonl --output)",
     .group = "Output",
     .choices = kBatchFormats,
     .manual =
         R"roff(.I csv
(the default), CSV with a header row, or
.IR json ,
JSON Lines: one object per row with the same keys
(the default for an
.B \-\-output
file named
.I .json
or
.IR .jsonl ).)roff"},
    {.command = "batch",
     .names = "--columns",
     .value = "SET",
     .help = "default, or all: every quantity the report prints for the step",
     .group = "Output",
     .choices = kColumnSets,
     .manual = R"roff(.I default
(the default) or
.IR all ,
which adds, after
.BR red_giant ,
every quantity of
.B scan \-\-columns all
for the nominal step.)roff"},
    {.command = "batch",
     .names = "--plot",
     .value = "FILE",
     .help = "also draw the rows as an H-R diagram: FILE.svg, .png or .pdf",
     .group = "Output",
     .file = true,
     .manual = R"roff(Also draw, as SVG, PNG or PDF by the name's extension as for
.BR scan ,
a Hertzsprung\(enRussell diagram of the catalogue at the nominal distances: log Teff
against log L/Lsun, a point per
.I ok
row coloured by verdict, the white-dwarf, red-dwarf and red-giant boxes, and the star names
when there are at most 40 points.
Above 5000 plottable rows it shows a fixed sample of 5000, and says so.)roff"},
    {.command = "batch",
     .names = "-j,--jobs",
     .value = "N",
     .help = "rows scanned at once, 1 to 1024 (default: every core)",
     .group = "Run",
     .manual = R"roff(Scan
.I N
rows at a time, 1 to 1024 (default: the number of cores).
The rows are still written in input order.)roff"},
    {.command = "batch",
     .names = "--resume",
     .help = "continue an interrupted --output FILE run",
     .group = "Run",
     .manual = R"roff(Continue an interrupted run from the complete rows that
.I FILE.partial
holds, never writing a row twice or skipping one; a torn last line is dropped and redone.
The partial rows must be those of the same input; without a
.I FILE.partial
the run starts from the beginning.
Needs
.BR \-\-output " \fIFILE\fP."
Without
.BR \-\-resume ,
an existing
.I FILE.partial
is left alone and the run refused.)roff"},
    {.command = "batch",
     .names = "--quiet",
     .help = "no progress display, notes or summary line",
     .group = "Run",
     .manual = R"roff(Show no progress, no notes and no summary.
Without it, when standard error is a terminal, one line redrawn a few times a second shows
the rows done of the catalogue's rows with the percent (for a catalogue read from a file,
whose rows are counted beside the run; from a pipe, the rows done), rows per second, failed
rows and the time left; it is cleared at the end, and a summary line (rows, ok, failed,
seconds) ends the run on standard error.)roff"},
    {.command = "batch",
     .names = "--shard",
     .value = "I/N",
     .help = "only the I-th of N contiguous parts of the rows (one task of a job array)",
     .group = "Run"},
    {.command = "batch",
     .names = "--no-sync",
     .help = "do not flush the finished files to the disk (faster; a crash may lose them)",
     .group = "Run",
     .manual =
         R"roff(Do not flush the finished files to the disk. Without it each file is flushed before it is
renamed into place and its folder after, so that a crash or a power loss leaves the old file
or the whole new one; with it the run is faster and a crash may lose the files.)roff"},
    {.command = "batch",
     .names = "--samples",
     .value = "N",
     .help = "draws per row, 10 to 1000000 (default 1000)",
     .group = "Errors (for rows with error columns)",
     .manual_with_next = true},
    {.command = "batch",
     .names = "--seed",
     .value = "S",
     .help = "seed of the draws, a whole number 0 to 2^53 (default 1)",
     .group = "Errors (for rows with error columns)",
     .manual = R"roff(For rows with error columns (the error fields of
.BR scan ,
as columns): the number of draws of each such row (10 to 1000000, default 1000) and their
seed (0 to 2^53, default 1).
Each row's draws are keyed by the seed and the row's index in the catalogue, so the output
is the same with any
.B \-\-jobs
and after
.BR \-\-resume ,
and the first row's figures equal those of
.B scan
for the same star.
Rows without error cells leave the error-bar columns blank.)roff"},
    {.command = "batch",
     .names = "--quantiles",
     .value = "P,P,...",
     .help = "percentiles written per quantity (default 16,50,84)",
     .group = "Errors (for rows with error columns)",
     .manual =
         R"roff(The percentiles written for each quantity (default 16,50,84), each from 0 to 100: column
.IB quantity _q P
with two digits before the point and
.B _
for it
.RB ( q02_5 ", " q50 ", " q99_9 ),
beside
.BR p_past_zams ,
followed by the counts of the draws without a model:
.B draws_dropped
(a distance, parallax or temperature drawn at or below 0),
.B draws_luminosity_limit
and
.BR draws_undefined .
A row whose percentiles are empty because no draw has the quantity (no draw has an age
when every draw is NegAge), or no draw has a model, says so in its
.B error
cell.)roff"},

    {.command = "fields", .names = "-h,--help", .help = kHelp, .manual = kHelpManual},
    {.command = "fields",
     .names = "--format",
     .value = "F",
     .help = "table (default) or json",
     .choices = kFieldsFormats,
     .manual = R"roff(.I table
(the default) for people, or
.I json
for programs.)roff"},
    {.command = "fields",
     .names = "--warnings",
     .help = "the codes of the scan's validity warnings, not the fields",
     .manual = R"roff(The codes of the validity warnings instead of the fields (see
.BR "Validity warnings" ).)roff"},
    {.command = "fields",
     .names = "--outputs",
     .help = "the output quantities (columns and keys), not the fields"},
    {.command = "fields",
     .names = "--rules",
     .help = "the rules between fields (one distance, ...), not the fields",
     .manual =
         R"roff(The rules between fields (one distance, a temperature, each error with its value, ...)
instead of the fields, in the order every front end checks them; with
.B \-\-format json
an object of the rules by name, each with its
.IR kind ,
.I fields
and
.IR text .)roff"},
    {.command = "fields", .names = "-V,--version", .help = kVersion, .manual = kVersionManual},

    {.command = "serve", .names = "-h,--help", .help = kHelp, .manual = kHelpManual},
    {.command = "serve",
     .names = "--host",
     .value = "ADDR",
     .help = "IP address to listen on (default 127.0.0.1)",
     .choices = kHosts,
     .manual = R"roff(The address to listen on, an IP address (default
.BR 127.0.0.1 ;
.B localhost
is the same).
Anything but a loopback address gives a warning: anyone who can reach the port can use
the server.)roff"},
    {.command = "serve",
     .names = "--port",
     .value = "N",
     .help = "port, 0 to 65535 (default 8080; 0: any free one)",
     .manual = R"roff(The port (default 8080);
.B 0
takes any free one.
The first line on standard output is the address to open,
.BI http://127.0.0.1: PORT /\fR,\fP
printed once the server listens.
A port in use is exit status 1.)roff"},
    {.command = "serve",
     .names = "--jobs",
     .value = "N",
     .help = "threads, 1 to 1024 (default: every core)",
     .manual =
         R"roff(The threads that answer requests and run a catalogue's rows (default: every core).)roff"},
    {.command = "serve",
     .names = "--max-upload",
     .value = "MIB",
     .help = "largest catalogue upload, MiB, 1 to 4096 (default 64)",
     .manual =
         R"roff(The largest catalogue upload, in MiB (default 64); a larger one is refused with 413 on its
header.)roff"},
    {.command = "serve",
     .names = "--max-scan-body",
     .value = "BYTES",
     .help = "largest other request body, bytes, 1024 to 16777216 (default 65536)",
     .manual =
         R"roff(The largest body of any other request, in bytes, 1024 to 16777216 (default 65536); a larger
one is refused with 413 before more of it is read.)roff"},
    {.command = "serve",
     .names = "--max-inflight",
     .value = "BYTES",
     .help = "catalogue bytes held at once, at least --max-upload (default 268435456)",
     .manual =
         R"roff(The catalogue bytes held at once: uploads being read (one of unknown length counts as
.BR \-\-max\-upload )
and catalogues waiting or running (default 268435456, 256 MiB, or
.B \-\-max\-upload
if more; at least
.BR \-\-max\-upload ).
An upload past it is refused with 503 and
.B Retry\-After
on its header, before its body is read.)roff"},
    {.command = "serve",
     .names = "--max-results",
     .value = "BYTES",
     .help = "compressed bytes of results kept, at least 1048576 (default 268435456)",
     .manual =
         R"roff(The finished results kept, gzip-compressed, in bytes (default 268435456, 256 MiB); the
oldest make room for newer ones and then answer 410.
A result that alone is over it fails its job.)roff"},
    {.command = "serve",
     .names = "--max-samples",
     .value = "N",
     .help = "draws per scan request, 10 to 1000000 (default 100000)",
     .manual =
         R"roff(The most draws one scan request may ask for with its error fields, 10 to 1000000
(default 100000, about ten seconds of one thread); more is refused with 400, naming
.BR samples .)roff"},
    {.command = "serve",
     .names = "--allow-host",
     .value = "NAME",
     .help = "another Host name to answer to (repeatable)",
     .repeatable = true,
     .manual = R"roff(Another name the
.B Host
header may give (repeatable), for a server reached by a name of its own.)roff"},
    {.command = "serve",
     .names = "--open",
     .help = "open the page in the browser (xdg-open)",
     .manual = R"roff(Open the page in the user's browser with
.BR xdg\-open .)roff"},
    {.command = "serve", .names = "-V,--version", .help = kVersion, .manual = kVersionManual},
};

// The manual's words for scan's star options, by option, beyond the help lines the field
// table gives them (the manual shows a help line where an option has none here). With
// `with_next`, an option shares the paragraph of the one after it.
struct FieldManual {
  std::string_view option;
  std::string_view text = {};
  bool with_next = false;
};
constexpr FieldManual kFieldManual[] = {
    {"--ly", R"roff(The nominal distance in light-years.
Exactly one distance option is given.)roff"},
    {"--pc", R"roff(The distance in parsecs (3.26 light-years each).)roff"},
    {"--parallax", R"roff(The distance as a parallax in arc-seconds.)roff"},
    {"--parallax-mas", R"roff(The distance as a parallax in milli-arc-seconds.)roff"},
    {"--au", R"roff(The distance in astronomical units.)roff"},
    {"--range",
     R"roff(Half-width of the scan in percent of the distance: 5 (the default), 10, 20, 40, 1 or 0.1.)roff"},
    {"--name", R"roff(The star's name, at most 49 characters, spaces allowed; default
.IR star .)roff"},
    {"--structure", R"roff(The polytrope index: 3 (the default), 1.5 or 3.5.)roff"},
    {"--vmag", R"roff(The apparent visual magnitude.
The magnitude is given exactly one way: this, or
.B \-\-gmag
with
.BR \-\-bp\-rp ,
or
.B \-\-btmag
with
.BR \-\-vtmag .)roff"},
    {"--gmag", {}, true},
    {"--bp-rp", R"roff(Gaia's G magnitude and BP\-RP colour (EDR3 or DR3; DR2's G differs).
V = G \- (\-0.02704 + 0.01424\~c \- 0.2156\~c\(ha2 + 0.01426\~c\(ha3), c = BP\-RP, the
Gaia EDR3 relation (Riello et al. 2021, A&A 649, A3, tables C.1 and C.2), for
\-0.5 < BP\-RP < 5.0; outside that range refused.
Its scatter, 0.03017\~mag, is added to the V of every draw of the error bars.)roff"},
    {"--btmag", {}, true},
    {"--vtmag",
     R"roff(Tycho's BT and VT magnitudes: V = VT \- 0.090 (BT \- VT), the Hipparcos catalogue's
transformation (ESA 1997, vol.\~1, \(sc1.3), for \-0.2 < BT\-VT < 1.8; outside that range
refused, and an M type draws the warning
.BR tycho_v_for_m_type .)roff"},
    {"--av",
     R"roff(The interstellar extinction in V, 0 to 30\~mag (default 0): the model sees the apparent V
less A_V.)roff"},
    {"--teff", R"roff(The surface temperature in kelvin; the type becomes its equivalent dwarf type.
Give either
.B \-\-teff
or
.BR \-\-type .)roff"},
    {"--type",
     R"roff(The spectral type: a letter O, B, A, F, G, K or M and an optional subtype 0 to 10
.RI ( A1 ,
.IR A1.5 ,
.IR G2 ),
or
.I V
for the calibration Sun, in either case, with its class after it if wanted
.RI ( G2V ", " "A1 V" ", " B9.5III ", " "K0 IV" ).
A class given here and with
.B \-\-class
as well must be the same class, or the star is refused naming both.)roff"},
    {"--class", R"roff(The luminosity class of
.BR \-\-type :
.IR I ,
.IR II ,
.IR III ,
.IR IV ,
.I V
(dwarf or regular, the default),
.IR ZAMS ,
.I VI
or
.IR VII ,
in any case.
The supergiants' classes as catalogues write them,
.IR Ia ", " Iab ", " Ib ", " Ia+
and
.IR 0 ,
are class
.IR I ;
a range such as
.IR IV\-V ", " III\-IV " or " IV/V
takes its first class, and a note on standard error says so.)roff"},
    {"--chemistry", R"roff(A preset composition:
.I schwarzschild
(or 1),
.I brask
(2),
.I experimental
(4) or
.I clayton
(5, the default).)roff"},
    {"--x", {}, true},
    {"--y", {}, true},
    {"--cno",
     R"roff(A custom composition: the mass fractions of hydrogen, helium and C\~+\~N\~+\~O, with
Z\~=\~1\~\-\~X\~\-\~Y.
X and Z lie between 0 and 1, Y is not negative, and C lies between 0 and Z.
All three are given, and not with
.BR \-\-chemistry .)roff"},
    {"--ly-error", {}, true},
    {"--pc-error", {}, true},
    {"--parallax-error", {}, true},
    {"--parallax-mas-error", {}, true},
    {"--au-error",
     R"roff(The one-sigma error of the distance, in the unit of the distance option given (the one that
goes with another distance option is refused, naming both).
Parallax draws are normal in parallax.)roff"},
    {"--vmag-error", {}, true},
    {"--gmag-error", {}, true},
    {"--bp-rp-error", {}, true},
    {"--btmag-error", {}, true},
    {"--vtmag-error", {}, true},
    {"--av-error",
     R"roff(The error of a magnitude, colour or extinction, each with its own field (the one that goes
with another way to the magnitude is refused, naming both).
Each is drawn apart and V computed from the draws; a V from G also takes the relation's
scatter.)roff"},
    {"--teff-error", R"roff(The error of the temperature: of
.BR \-\-teff ,
or of the temperature
.B \-\-type
gives (the type and class stay).)roff"},
    {"--samples", R"roff(Number of draws, 10 to 1000000; default 1000.)roff"},
    {"--seed", R"roff(Seed of the draws, a whole number 0 to 2^53; default 1.
The same seed gives the same draws on any number of cores.)roff"},
};

// A group's heading as the options name it: "Distance (exactly one of --ly, --pc, ...)".
std::string grouptitle(FieldGroup group) {
  std::string title(field_group_title(group));
  const std::string rule =
      field_text(field_group_rule(group), group, [](const Field& f) { return option_name(f); });
  if (!rule.empty()) title += " (" + rule + ")";
  return title;
}

// The texts the field table's options are made of, kept for the program's life.
std::string_view kept(std::string text) {
  static std::deque<std::string> texts;
  texts.push_back(std::move(text));
  return texts.back();
}

// scan's star options, from the field table in the order of its groups.
std::vector<OptionDefinition> fieldoptions() {
  std::vector<OptionDefinition> options;
  for (FieldGroup group : field_groups()) {
    const std::string_view title = kept(grouptitle(group));
    for (const Field& f : fields()) {
      if (f.group != group) continue;
      OptionDefinition d{.command = "scan", .names = kept(option_name(f))};
      d.value = f.metavar;
      d.help = kept(field_text(f.help, f.group, [](const Field& g) { return option_name(g); }));
      d.group = title;
      for (const FieldManual& m : kFieldManual)
        if (m.option == d.names) {
          d.manual = m.text;
          d.manual_with_next = m.with_next;
        }
      if (!f.choices.empty()) {
        static std::deque<std::vector<std::string_view>> words;
        std::vector<std::string_view> list;
        for (const FieldValue& v : f.choices) list.push_back(kept(field_value_text(v)));
        words.push_back(std::move(list));
        d.choices = words.back();
      }
      options.push_back(d);
    }
  }
  return options;
}

// The catalogue formats --input-format takes, as the readers name them.
std::span<const std::string_view> inputformatwords() {
  static const std::vector<std::string_view> words = [] {
    std::vector<std::string_view> w;
    for (InputFormat f : {InputFormat::automatic, InputFormat::csv, InputFormat::vizier,
                          InputFormat::ecsv, InputFormat::votable, InputFormat::fits})
      w.push_back(inputformatname(f));
    return w;
  }();
  return words;
}

const std::map<std::string_view, std::vector<OptionDefinition>>& bycommand() {
  static const std::map<std::string_view, std::vector<OptionDefinition>> map = [] {
    std::map<std::string_view, std::vector<OptionDefinition>> m;
    for (OptionDefinition d : kOptions) {
      if (d.names == "--input-format") d.choices = inputformatwords();
      m[d.command].push_back(d);
      if (d.command == "scan" && d.names == "-V,--version")
        for (const OptionDefinition& f : fieldoptions()) m["scan"].push_back(f);
    }
    return m;
  }();
  return map;
}

}  // namespace

std::span<const std::string_view> commandnames() {
  return kCommands;
}

std::span<const OptionDefinition> commandoptions(std::string_view command) {
  const auto it = bycommand().find(command);
  if (it == bycommand().end()) return {};
  return it->second;
}

const OptionDefinition& optiondefinition(std::string_view command, std::string_view name) {
  for (const OptionDefinition& d : commandoptions(command)) {
    std::string_view names = d.names;
    while (!names.empty()) {
      const std::size_t comma = names.find(',');
      if (names.substr(0, comma) == name) return d;
      if (comma == std::string_view::npos) break;
      names.remove_prefix(comma + 1);
    }
  }
  throw std::logic_error("marivolt " + std::string(command) + ": no option " + std::string(name) +
                         " is defined");
}

std::string spacednames(const OptionDefinition& option) {
  std::string names(option.names);
  for (char& c : names)
    if (c == ',') c = ' ';
  return names;
}

std::string_view longname(const OptionDefinition& option) {
  const std::size_t comma = option.names.rfind(',');
  return comma == std::string_view::npos ? option.names : option.names.substr(comma + 1);
}

std::vector<std::string> choicesof(std::string_view command, std::string_view name) {
  const OptionDefinition& d = optiondefinition(command, name);
  return std::vector<std::string>(d.choices.begin(), d.choices.end());
}

CLI::Validator choicevalidator(std::string_view command, std::string_view name) {
  const OptionDefinition& d = optiondefinition(command, name);
  return CLI::Validator(
      [&d](std::string& text) -> std::string {
        std::string all;
        for (std::string_view c : d.choices) {
          if (text == c) return {};
          all += (all.empty() ? "" : ", ") + std::string(c);
        }
        return text + " is not one of " + all;
      },
      "");
}

CLI::Option* addflag(CLI::App& app, std::string_view command, std::string_view name,
                     bool& variable) {
  const OptionDefinition& d = optiondefinition(command, name);
  CLI::Option* option = app.add_flag(std::string(d.names), variable, std::string(d.help));
  if (!d.group.empty()) option->group(std::string(d.group));
  return option;
}

void addhelpflag(CLI::App& app, std::string_view command) {
  const OptionDefinition& d = optiondefinition(command, "--help");
  app.set_help_flag(std::string(d.names), std::string(d.help));
}

void addversionflag(CLI::App& app, std::string_view command, const std::string& version) {
  const OptionDefinition& d = optiondefinition(command, "--version");
  app.set_version_flag(std::string(d.names), version, std::string(d.help));
}

}  // namespace marivolt
