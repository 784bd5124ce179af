// Group import and export: the two Group menu commands over the group text format.
//
// Export writes every member of the group to a new file (it never overwrites one); import
// reads every file matching a name that may hold wild cards and saves each quirl found as a
// new quirl at the end of the group. A failed import changes nothing already stored: the
// only stored changes it makes are new quirls.
#pragma once

#include <string>

#include "notes/grouptext.h"
#include "platform/text.h"

namespace quirls {

// Group > Export group to text file: the dialog, then WriteGroupFile.
void ExportGroup();
// Group > Import group from text file: the dialog, then ImportMatchingFiles.
void ImportGroup();

// What the group text format cannot carry back, counted in the group's stored texts: quirls
// with a line that holds the separator (the import ends the quirl there) and quirls with a
// line that looks like a tag (the import drops it when it reads settings).
struct ExportLoss {
    std::size_t separatorQuirls = 0;
    std::size_t tagQuirls = 0;
    bool Any() const { return separatorQuirls > 0 || tagQuirls > 0; }
};
ExportLoss CheckExportLoss(const Text& separator);

// Everything the export does after its dialog. Refuses a name that already exists
// ("File already exists.  Aborting.") and one that cannot be created ("Unable to open file");
// asks first, naming how many, when quirls hold lines that would not come back from an
// import (CheckExportLoss), and writes nothing on Cancel; a write that fails (a full disk)
// cuts the file back to the last complete quirl and says how many were written ("Ran out
// of disk space! N of M quirls exported."). False when nothing was written.
// The file names of these calls are paths as the file system has them; the forms with a
// Text take a name typed in the program (CP437).
bool WriteGroupFile(const std::string& path, const Text& separator, bool withSettings);
bool WriteGroupFile(const Text& fileName, const Text& separator, bool withSettings);

// Everything the import does after its dialog: the files matching `fileName` (wild cards in
// its last component), the question about text in the New record, each file in turn while
// the data file's drive has room. False when nothing matched (after the warning) or the
// user chose Abort.
bool ImportMatchingFiles(const std::string& fileName, const Text& separator, bool includeSeparator,
                         bool readSettings);
bool ImportMatchingFiles(const Text& fileName, const Text& separator, bool includeSeparator,
                         bool readSettings);

// Reads one file and saves every non-blank quirl in it as a new quirl. The New record is
// empty on entry and is left empty. A file that cannot be opened as a regular file (also a
// FIFO or a device) gives the "Unable to open file" warning and adds nothing. The file is
// read as a stream, in memory that does not grow with it; Esc while it is read stops the
// import, keeping the quirls read so far (the path form then answers false).
bool ImportGroupFile(const std::string& path, const Text& separator, bool includeSeparator,
                     bool readSettings);
void ImportGroupFile(const Text& fileName, const Text& separator, bool includeSeparator,
                     bool readSettings);

// ImportGroupFile on bytes in memory.
void ImportGroupText(std::string bytes, const Text& separator, bool includeSeparator,
                     bool readSettings);
// The quirls of a line source, each saved as a new quirl (what ImportGroupFile does). The
// quirls saved are committed now and then (CommitPacer); the caller commits the rest. False when a save found no room on the disk ("Ran out of disk space!" shown):
// the import ends there, the quirl that did not fit left in the New record.
bool ImportQuirls(GroupLineSource& source, const Text& separator, bool includeSeparator, bool readSettings);


// The warning text for a file that cannot be opened or created (a path: as it is shown).
Text UnableToOpenText(const Text& fileName);
Text UnableToOpenText(const std::string& path);

}  // namespace quirls
