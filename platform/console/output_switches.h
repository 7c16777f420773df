// OutputSwitches: the output stream of listings and where it goes.
//
// Values written to the stream go to the screen (while screen output is on)
// at the console cursor, scrolling at the bottom, and to the printer (while
// printer output is on). The printer is either a file (SetPrinterFile,
// created anew) or the printer device, which is the system print spooler
// (`lp`): what is printed is gathered in a temporary file and handed to the
// spooler as one job when printer output is switched off or the printer is
// pointed elsewhere. A missing or failing spooler, an unwritable file or a
// full disk are reported by the switch that finishes the job, so the caller
// learns it.
//
// Printed text is UTF-8 (text values are decoded from the text code page);
// control characters of the data are shown as their pictures, except the
// form feed, which passes as the page break of a listing. Lines end in "\n".
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"
#include "platform/base/value.h"
#include "platform/console/console_core.h"

namespace quillon {

class OutputSwitches {
 public:
  explicit OutputSwitches(Console& console);
  ~OutputSwitches();  // finishes a pending job (its status is lost: switch off first)
  OutputSwitches(const OutputSwitches&) = delete;
  OutputSwitches& operator=(const OutputSwitches&) = delete;

  // Screen output on or off.
  void SetScreen(bool on) { screen_on_ = on; }
  bool screen() const { return screen_on_; }

  // Printer output on or off. Switching on towards the printer
  // device fails when there is no spooler; switching off hands the job to
  // the spooler and reports how that went.
  Status SetPrinter(bool on);
  bool printer() const { return printer_on_; }

  // Points printer output at a file, created anew, or
  // back at the printer device when the name is empty; a file in use is
  // closed (and its write errors reported).
  Status SetPrinterFile(const std::string& path);
  const std::string& printer_file() const { return file_path_; }

  // Writes values: after a line break when new_line is set, else at the
  // current position; one blank between values.
  void WriteValues(const std::vector<Value>& values, bool new_line);

  // The standard text of a value in the stream: text as it stands, numbers
  // at their width, dates in the date format, logicals ".T."/".F.", memo
  // text on one line, undefined "NIL". Bytes in the text code page.
  std::string StandardText(const Value& value) const;

  // The spooler command (program and arguments) fed with the job on its
  // standard input; "lp" by default, looked up in PATH.
  void SetSpooler(std::vector<std::string> command) { spooler_ = std::move(command); }
  // Where a gathered job goes when the spooler cannot take it, so that the
  // listing is not lost: a new file of this name, or of the name with "-2",
  // "-3", ... before its extension when that exists already; the failure's
  // message then says where. Empty (the default): the job is dropped.
  void KeepRefusedJobAt(std::string path) { keep_refused_at_ = std::move(path); }

  // A print file name with ".prn" added when it has no extension.
  static std::string PrintFileName(std::string_view name);

 private:
  void WriteScreen(std::string_view bytes, bool new_line);
  void WritePrinter(std::string_view bytes);
  Status OpenSpoolJob();
  Status FinishSpoolJob();
  Status HandToSpooler(std::FILE* job);
  // Saves a job the spooler did not take; `failure` told with where it is.
  Status KeepRefusedJob(std::FILE* job, const Status& failure);
  Status CloseFile();
  bool SpoolerFound() const;

  Console& console_;
  bool screen_on_ = true;
  bool printer_on_ = false;
  std::string file_path_;
  std::FILE* file_ = nullptr;   // the print file in use
  std::FILE* spool_ = nullptr;  // the job gathered for the spooler
  Status write_error_;
  std::vector<std::string> spooler_{"lp"};
  std::string keep_refused_at_;
};

}  // namespace quillon
