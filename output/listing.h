// The printed listing: pages of 57 counted lines, each opened by a form
// feed, the "Pag." line, the header lines that are not blank and the line
// of field names; then one line per record, every value followed by two
// blanks.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "output/listing_line.h"
#include "output/output_switches.h"
#include "platform/engine/record_pass.h"
#include "platform/engine/table.h"

namespace quillon {

// What the listing keeps from one record to the next, for the whole run.
struct PrintJobState {
  int jobs = 0;      // print forms opened in this run
  int last_job = 0;  // the job the listing below belongs to
  int lines = 0;     // counted lines on the current page
  int page = 0;
  // The job's fields: the names of the heading line and, one for one, the
  // positions whose values are printed (0 for a name the table lacks).
  std::vector<std::string> fields;
  std::vector<int> positions;
  // The printed text of a record's values, for the job's fields.
  std::shared_ptr<const ListingLine> line;
  std::string printed;  // the line being made, kept for its room
  // Printer only: what the form feed prints as, and the printed lines
  // under each page line (empty until the job's first page).
  std::string form_feed;
  std::string page_top;
  bool page_line_as_is = false;  // the page line's bytes print as themselves
  // The print spooler: program and arguments, fed the listing on its input.
  std::vector<std::string> spooler{"lp"};
};

// Prints the table's current record to `out` as part of job `job`; a job
// other than the last one starts a new listing at page 1 with the fields
// named in `fields`, each found once by its name, or with every field of
// the table by its position when `fields` is empty (a table may repeat a
// name or leave one blank).
void PrintRecord(Table& table, OutputSwitches& out, PrintJobState& state, const std::string& header1,
                 const std::string& header2, const std::vector<std::string>& fields, int job);

// What a listing prints: the records of a scope, the named fields (empty:
// every field), the two header lines (blank ones are left out).
struct ListingRequest {
  PassScope scope;
  std::vector<std::string> fields;
  std::string header1, header2;
};

// Prints the listing of `request` as job `job` through `out`, whose printer
// output the caller pointed (a print file, the spooler) and switched on:
// screen output off for the pass, then printer output off, which finishes
// what was printed; gives the number of records listed. The first failure
// is given: of the pass (the listing is then left unfinished: no print
// file), of the scope's progress report (an interrupt) or of the
// finishing. A listing of every record in file order whose values all come
// from the records' bytes is made from blocks of records, by two workers
// (ordered_record_writer.h).
Result<uint64_t> PrintListing(Table& table, OutputSwitches& out, PrintJobState& state,
                              const ListingRequest& request, int job);

}  // namespace quillon
