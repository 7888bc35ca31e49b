#include "catalogue_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "rows/batch_row.hpp"
#include "rows/catalogue.hpp"

namespace py = pybind11;

namespace marivolt::python {

py::dict readcatalogue(const std::string& path, const std::string& delimiter) {
  char separator = 0;  // told by the header
  if (!delimiter.empty()) {
    separator = delimiterfrom(delimiter);
    if (separator == 0)
      throw py::value_error("delimiter: " + delimiter + " is not one of ',', ';', tab");
  }
  // Read with the system's calls: a stream opens a folder and reads it as empty, and a read
  // error would go unsaid. OSError, as open() raises it, names the file and the reason.
  auto oserror = [&path](int code) {
    errno = code;
    PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
    return py::error_already_set();
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw oserror(errno);
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    throw oserror(EISDIR);
  }
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = errno;
      ::close(fd);
      throw oserror(code);
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  StringSource source(text);
  CatalogueReader reader(source, CatalogueReader::kMaxRecordBytes, separator);
  CatalogueRecord record;
  py::list rows, lines;
  py::list columns, notes;
  try {
    if (!reader.next(record))
      throw py::value_error(path + " is not a catalogue: it is empty (a header row is needed)");
    if (!record.error.empty())
      throw py::value_error(path + " is not a catalogue: header row: " + record.error);
    const BatchLayout layout = batchlayout(record.cells);  // refuses what batch refuses
    for (const std::string& note : layout.notes) notes.append(note);
    for (const std::string& name : layout.header) columns.append(name);
    while (reader.next(record)) {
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
  } catch (const NotACatalogue& e) {
    throw py::value_error(path + " is not a catalogue: " + e.what());
  } catch (const RecordTooLong& e) {
    throw py::value_error(path + " is not a catalogue: " + e.what());
  }
  py::dict result;
  result["columns"] = columns;
  result["rows"] = rows;
  result["lines"] = lines;
  result["notes"] = notes;
  return result;
}

}  // namespace marivolt::python
