#include "catalogue_file.hpp"

#include <cerrno>
#include <system_error>

#include "rows/batch_row.hpp"
#include "rows/catalogue.hpp"
#include "rows/catalogue_input.hpp"

namespace py = pybind11;

namespace marivolt::python {

InputOptions readoptions(const std::string& delimiter, const std::string& format, int table,
                         const std::vector<std::pair<std::string, std::string>>& map) {
  InputOptions options;
  if (!delimiter.empty()) {
    options.delimiter = delimiterfrom(delimiter);
    if (options.delimiter == 0)
      throw py::value_error("delimiter: " + delimiter + " is not one of ',', ';', tab");
  }
  const std::optional<InputFormat> f = inputformatfrom(format.empty() ? "auto" : format);
  if (!f) throw py::value_error("input_format: " + format + " is not one of " + inputformatnames());
  options.format = *f;
  if (table < 0)
    throw py::value_error("table: " + std::to_string(table) + " is not a table number from 1");
  options.table = table;
  options.map = map;
  return options;
}

py::dict readcatalogue(const std::string& path, const std::string& delimiter,
                       const std::string& format, int table,
                       const std::vector<std::pair<std::string, std::string>>& map) {
  const InputOptions options = readoptions(delimiter, format, table, map);
  py::list rows, lines, columns, units, notes;
  try {
    const std::unique_ptr<CatalogueStream> stream = opencatalogue(path, options);
    const BatchLayout layout = batchlayout(stream->columns(), map);  // refuses what batch refuses
    for (const std::string& note : stream->notes()) notes.append(note);
    for (const std::string& note : layout.notes) notes.append(note);
    for (const InputColumn& c : stream->columns()) {
      columns.append(c.name);
      units.append(c.unit.empty() ? py::object(py::none()) : py::object(py::str(c.unit)));
    }
    const std::size_t said = stream->notes().size();
    CatalogueRecord record;
    while (stream->next(record)) {
      if (!record.error.empty())
        throw py::value_error(path + ": line " + std::to_string(record.line) + ": " + record.error);
      // A frame's rows are as wide as its header; the file's reader says which is not.
      if (record.cells.size() != layout.header.size())
        throw py::value_error(path + ": line " + std::to_string(record.line) + ": the row has " +
                              std::to_string(record.cells.size()) + " cells, the header " +
                              std::to_string(layout.header.size()));
      py::list row;
      for (const std::string& cell : record.cells) {
        if (cell.empty())
          row.append(py::none());
        else
          row.append(py::str(cell));
      }
      rows.append(row);
      lines.append(record.line);
    }
    for (std::size_t i = said; i < stream->notes().size(); ++i) notes.append(stream->notes()[i]);
  } catch (const NotACatalogue& e) {
    throw py::value_error(path + " is not a catalogue: " + e.what());
  } catch (const RecordTooLong& e) {
    throw py::value_error(path + " is not a catalogue: " + e.what());
  } catch (const py::error_already_set&) {
    throw;
  } catch (const std::system_error& e) {
    // The file cannot be opened or read (a folder, a read error): OSError, as open() raises.
    errno = e.code().value();
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
    throw py::error_already_set();
  } catch (const std::runtime_error& e) {
    throw py::value_error(path + ": " + e.what());
  }
  py::dict result;
  result["columns"] = columns;
  result["units"] = units;
  result["rows"] = rows;
  result["lines"] = lines;
  result["notes"] = notes;
  return result;
}

}  // namespace marivolt::python
