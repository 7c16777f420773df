// OutputSwitches: the output stream of listings and where it goes.
//
// Values written to the stream go to the screen (while screen output is on)
// at the console cursor, scrolling at the bottom, and to the printer (while
// printer output is on). The printer is either a print file or the printer
// device, which is the system print spooler (`lp`): what is printed is
// gathered in a job file, and PrintJob() hands it to the spooler as one job
// once printer output is off, so that the caller can let go of what it
// holds (the table's file lock) while the spooler runs.
//
// Every file goes through Env and is written anew under a temporary name
// (staged_file.h), never through a link: a print file takes its name when
// printer output is switched off, whole; a job the spooler does not take
// is kept under a name no file holds. A missing or failing spooler, an
// unwritable file or a full disk are reported by the call that finishes
// the file or the job, so the caller learns it. What is not finished when
// the switches go (a listing whose pass failed) leaves no file.
//
// Printed text is UTF-8 (text values are decoded from the text code page);
// control characters of the data are shown as their pictures, except the
// form feed, which passes as the page break of a listing. Lines end in "\n".
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "output/print_spooler.h"
#include "platform/base/status.h"
#include "platform/base/value.h"
#include "platform/console/console_core.h"
#include "platform/engine/env.h"
#include "platform/engine/staged_file.h"

namespace quillon {

class OutputSwitches {
 public:
  OutputSwitches(Console& console, Env* env);
  ~OutputSwitches();
  OutputSwitches(const OutputSwitches&) = delete;
  OutputSwitches& operator=(const OutputSwitches&) = delete;

  // Screen output on or off.
  void SetScreen(bool on) { screen_on_ = on; }
  bool screen() const { return screen_on_; }

  // Printer output on or off. Switching on towards the printer device
  // starts a job, and fails when there is no spooler; switching off
  // finishes what was printed: the print file takes its name, the job
  // waits for PrintJob().
  Status SetPrinter(bool on);
  bool printer() const { return printer_on_; }

  // Points printer output at a new print file (nothing holds `path` until
  // printer output is switched off), or back at the printer device when
  // the name is empty. A print file in use is finished first.
  Status SetPrinterFile(const std::string& path);
  const std::string& printer_file() const { return file_path_; }

  // Hands the finished job to the spooler (nothing to do when nothing was
  // printed) and waits while it runs, within `wait`'s limit. A job the
  // spooler refused, that outran the limit or whose wait was cancelled is
  // kept (KeepRefusedJobAt); the failure's message then says where.
  Status PrintJob(const SpoolerWait& wait);

  // Writes values: after a line break when new_line is set, else at the
  // current position; one blank between values.
  void WriteValues(const std::vector<Value>& values, bool new_line);

  // Writes text already in its printed form (PrintedText) to the printer
  // alone, after a line break when new_line is set: for a writer that
  // makes the printed text of many values at once while screen output is
  // off.
  void WritePrinted(std::string_view printed, bool new_line);
  // The file printer output goes to (the print file, or the job gathered
  // for the spooler), for a writer that appends printed text to it
  // directly; nullptr when printer output goes nowhere or has failed.
  StagedFile* printer_target();
  // Bytes in the text code page as the printer gets them: UTF-8, control
  // bytes as their pictures, the form feed kept.
  std::string PrintedText(std::string_view bytes) const;
  CodePage code_page() const { return console_.text_code_page(); }
  const std::string& date_format() const { return console_.settings().date_format; }

  // The standard text of a value in the stream: text as it stands, numbers
  // at their width, dates in the date format, logicals ".T."/".F.", memo
  // text on one line, undefined "NIL". Bytes in the text code page.
  std::string StandardText(const Value& value) const;

  // The spooler command (program and arguments) fed with the job on its
  // standard input; "lp" by default, looked up in PATH.
  void SetSpooler(std::vector<std::string> command) { spooler_ = std::move(command); }
  // Where a job is gathered, and kept when the spooler does not take it: a
  // new file of this name, or of the name with "-2", "-3", ... before its
  // extension, the first that no file holds.
  void KeepRefusedJobAt(std::string path) { keep_refused_at_ = std::move(path); }

  // A print file name with ".prn" added when it has no extension.
  static std::string PrintFileName(std::string_view name);

 private:
  void WriteScreen(std::string_view bytes, bool new_line);
  void WritePrinter(std::string_view bytes);
  Status StartJob();
  Status FinishFile();
  // Saves a job the spooler did not take; `failure` told with where it is.
  Status KeepRefusedJob(const Status& failure);

  Console& console_;
  Env* env_;
  bool screen_on_ = true;
  bool printer_on_ = false;
  std::string file_path_;
  std::unique_ptr<StagedFile> file_;  // the print file in use
  std::unique_ptr<StagedFile> job_;   // the job gathered for the spooler
  bool job_finished_ = false;
  Status write_error_;
  std::vector<std::string> spooler_{"lp"};
  std::string keep_refused_at_ = "unprinted.prn";
};

}  // namespace quillon
