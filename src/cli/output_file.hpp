// Output that is complete or absent: a file is written under a temporary name in its own
// folder and renamed over the target only when every byte and the close succeeded, so a reader
// never sees half a result. Standard output is written directly; a reader that has gone away
// (a closed pipe) ends the writing quietly.
#pragma once

#include <string>
#include <string_view>

namespace marivolt {

// One file being prepared. prepare() writes the whole text to a temporary file beside `path`
// and (unless `sync` is off, --no-sync) flushes it to the disk; commit() renames it into place
// (at linktarget(path)), keeping the replaced file's permissions, and flushes the folder, so
// that after a crash the target holds the old bytes or the new, never a mixture or nothing.
// An object destroyed before commit() removes its temporary file. A target that exists and is
// not a regular file (a device such as /dev/null, a FIFO) is written in place: it cannot be
// replaced, and renaming over it would be wrong. A file its owner may not write (mode 0444) is
// refused unless running as root, as a shell's `>` refuses it.
class OutputFile {
 public:
  explicit OutputFile(std::string path, bool sync = true) : path_(std::move(path)), sync_(sync) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile() { discard(); }

  // False with error() set when the text could not be written completely.
  bool prepare(std::string_view text);
  // False with error() set when the rename failed; the temporary file is then removed.
  bool commit();
  // Removes the temporary file, if any.
  void discard();

  const std::string& path() const { return path_; }
  // What went wrong, for "marivolt: --output FILE: ERROR": "No space left on device".
  const std::string& error() const { return error_; }

 private:
  bool fail(int code);

  std::string path_;
  bool sync_;
  std::string target_;     // path_ with symbolic links resolved: the file that is replaced
  std::string temporary_;  // set while a prepared file waits for commit()
  bool inplace_ = false;   // written straight into a device or FIFO
  std::string error_;
};

// Why OutputFile could not write `path`, found without writing it: a folder in the way, a
// missing folder, one that takes no new file (read-only, full of names); a device or FIFO
// there must be writable. The check makes and removes an empty file beside the target, so the
// answer is the file system's own; the target is not touched. Empty when the path can be
// written (a failure while writing, such as a full disk, is still possible).
std::string outputproblem(const std::string& path);

// The file an output path names: a symbolic link is followed to the file it points to, which
// is then replaced while the link stays; a link to nowhere to the file it names, which writing
// creates (as a shell's `>` does); any other path as given. Every output of the program (scan's,
// batch's) is written there. `error`, where given, is set to the errno of a path that names no
// file at all (ELOOP for a loop of links), else 0; the path is then returned as given.
std::string linktarget(const std::string& path, int* error = nullptr);

// Why the file `target` (linktarget()'s) may not be replaced by an output, as an errno, or 0:
// EACCES for a regular file the user may not write (its mode says so; root may), EISDIR for a
// folder, the errno of a path that cannot be looked at (ELOOP, ENOTDIR).
int replaceproblem(const std::string& target);

// The last steps of a file written under a temporary name: the permissions of the file it
// replaces (if any) given to `fd`, `fd` flushed to the disk (with `sync`) and closed, the
// rename, and the folder flushed (with `sync`). 0 or the errno of the failure; `step` is then
// "write" (the flush or the close: the bytes may not be on the disk), "rename", or "folder"
// (the folder's flush after the rename: the file is in place, its name may not last a crash).
// `fd` is closed in every case.
int publishfile(int fd, const std::string& temporary, const std::string& target, bool sync,
                const char** step = nullptr);

// Flushes the folder holding `file` to the disk, so that a rename or a new name there lasts a
// crash: 0 or the errno.
int syncfolderof(const std::string& file);

// Writes every byte of `text` to `fd`, retrying after signals and short writes; 0 or the errno
// of the failure.
int writeloop(int fd, std::string_view text);

// Whether two paths name one file, the same once made absolute and free of links, dots and
// repeated slashes; either may not exist yet.
bool samefile(const std::string& a, const std::string& b);

enum class StreamWrite { ok, closed, failed };

// Writes all of `text` to file descriptor `fd` (standard output). `closed` when the reader has
// gone (EPIPE; SIGPIPE must be ignored for this to be seen), `failed` with `error` set for any
// other failure.
StreamWrite writeall(int fd, std::string_view text, std::string* error = nullptr);

// Writes `text` (a help or version text) to standard output for the command `who` ("marivolt
// scan"): 0 when written or when the reader has gone, else 3 after "WHO: standard output:
// cannot write: ERROR" on standard error, as every other output that fails is said.
int writestandardoutput(std::string_view text, const std::string& who);

}  // namespace marivolt
