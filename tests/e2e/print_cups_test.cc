// F9 to the printer through a real print scheduler: a CUPS daemon of the
// test's own, listening on a socket in a scratch folder (handed to the
// program through CUPS_SERVER), with one queue whose device is a file. The
// bytes that reach that file are the listing the same form writes to a
// print file. A scheduler that cannot start fails the test with its reason.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "info/field_structure.h"
#include "support/file_bytes.h"
#include "support/run_command.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RunCommand;
using testing::Station;

void WriteText(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::ofstream(path, std::ios::binary) << text;
  ::chmod(path.c_str(), mode);
}

// The account the scheduler runs its filters as: as root a
// non-privileged one (cupsd refuses root), otherwise the user itself.
std::pair<std::string, std::string> FilterAccount() {
  if (::getuid() != 0) {
    const passwd* user = ::getpwuid(::getuid());
    const group* grp = ::getgrgid(::getgid());
    return {user ? user->pw_name : std::to_string(::getuid()),
            grp ? grp->gr_name : std::to_string(::getgid())};
  }
  if (::getpwnam("lp") != nullptr && ::getgrnam("lp") != nullptr) return {"lp", "lp"};
  return {"nobody", ::getgrnam("nogroup") != nullptr ? "nogroup" : "nobody"};
}

// A CUPS scheduler in a folder of its own, stopped when the object goes.
class Scheduler {
 public:
  explicit Scheduler(const std::string& dir) : dir_(dir), socket_(dir + "/cups.sock") {}
  ~Scheduler() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  // Writes the configuration and starts cupsd; the reason when it did not come up.
  std::string Start() {
    auto [user, group] = FilterAccount();
    // Its own group may not be the administrators' (as root, root's is).
    const std::string system_group = ::getuid() == 0 ? "SystemGroup root\n" : "";
    for (const char* sub : {"bin", "bin/filter", "root", "log", "cache", "state", "spool"})
      fs::create_directories(dir_ + "/" + sub);
    // The filter runs as `user`: it must reach the folder.
    ::chmod(fs::path(dir_).parent_path().c_str(), 0755);
    ::chmod(dir_.c_str(), 0755);
    for (const char* sub : {"bin", "bin/filter", "root"}) ::chmod((dir_ + "/" + sub).c_str(), 0755);
    ::chmod((dir_ + "/log").c_str(), 0777);
    for (const char* part : {"backend", "daemon", "notifier"}) {
      fs::create_directory_symlink(std::string("/usr/lib/cups/") + part, dir_ + "/bin/" + part);
    }
    // The one filter of the queue passes the job on unchanged.
    WriteText(dir_ + "/bin/filter/passthru",
              "#!/bin/sh\nif [ -n \"$6\" ]; then exec cat \"$6\"; fi\nexec cat\n", 0755);
    WriteText(dir_ + "/cupsd.conf",
              "Listen " + socket_ +
                  "\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    WriteText(dir_ + "/cups-files.conf",
              "FileDevice Yes\nServerRoot " + dir_ + "/root\nServerBin " + dir_ + "/bin\nCacheDir " + dir_ +
                  "/cache\nStateDir " + dir_ + "/state\nRequestRoot " + dir_ + "/spool\nTempDir " + dir_ +
                  "/spool\nErrorLog " + dir_ + "/log/error_log\nAccessLog " + dir_ +
                  "/log/access_log\nPageLog " + dir_ + "/log/page_log\nUser " + user + "\nGroup " + group +
                  "\n" + system_group);
    const std::string conf = dir_ + "/cupsd.conf", files = dir_ + "/cups-files.conf";
    pid_ = ::fork();
    if (pid_ == 0) {
      int out = ::open((dir_ + "/log/cupsd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
      }
      ::execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    if (pid_ < 0) return "cannot fork";
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    for (int i = 0; i < 200; ++i) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return "cupsd ended at start (exit " + std::to_string(WEXITSTATUS(status)) + "): " + Log() +
               RunCommand("cupsd -t -c " + conf + " -s " + files + " 2>&1").output;
      }
      if (fs::exists(socket_) && RunCommand("lpstat -r 2>&1").output.find("is running") != std::string::npos)
        return {};
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "cupsd did not answer on " + socket_ + ": " + Log();
  }

  // A queue named q, the default destination, writing to `out`.
  std::string AddFileQueue(const std::string& out) {
    WriteText(
        dir_ + "/pass.ppd",
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n*PCFileName: \"PASS.PPD\"\n*Manufacturer: \"Test\"\n"
        "*Product: \"(Pass)\"\n*ModelName: \"Pass\"\n*ShortNickName: \"Pass\"\n*NickName: \"Pass\"\n"
        "*PSVersion: \"(3010.000) 0\"\n"
        "*cupsFilter2: \"text/plain application/vnd.cups-raw 0 passthru\"\n"
        "*cupsFilter2: \"application/octet-stream application/vnd.cups-raw 0 passthru\"\n");
    auto added =
        RunCommand("lpadmin -p q -v file:" + out + " -P " + dir_ + "/pass.ppd -E 2>&1 && lpadmin -d q 2>&1");
    if (added.status != 0) return "lpadmin failed: " + added.output;
    return {};
  }

  std::string Log() const { return ReadFile(dir_ + "/log/cupsd.out") + ReadFile(dir_ + "/log/error_log"); }

 private:
  std::string dir_, socket_;
  pid_t pid_ = -1;
};

// Waits until `path` holds `size` bytes (the scheduler prints in the background).
bool WaitForSize(const std::string& path, size_t size) {
  for (int i = 0; i < 400; ++i) {
    std::error_code error;
    if (fs::file_size(path, error) >= size && !error) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(PrintThroughCups, TheQueueReceivesTheListingByteForByte) {
  const std::string dir = testing::ScratchDir();
  const std::string old_dir = fs::current_path();
  Scheduler cups(dir + "/cups");
  std::string failure = cups.Start();
  ASSERT_EQ(failure, "") << "the print scheduler could not start";
  failure = cups.AddFileQueue(dir + "/cups/out");
  ASSERT_EQ(failure, "") << cups.Log();

  std::vector<testing::TestRecord> records;
  for (int i = 1; i <= 70; ++i) records.push_back({{"Name " + std::to_string(i), std::to_string(i), "T"}});
  testing::WriteTestTable(dir + "/T.DBF", {{"NAME", 'C', 12}, {"NUM", 'N', 4}, {"OK", 'L', 1}}, records);
  fs::current_path(dir);
  {
    Station s(dir + "/T.DBF");
    s.Start();
    s.session().procedures().pick_field = [](Session& session) {
      return ShowFieldStructure(session.console(), session.table());
    };
    const std::string rest = "<Enter><Enter><Enter><Enter>A heading<Enter><Enter>";
    s.Run("<F9><Enter>NAME,NUM" + rest);
    EXPECT_FALSE(s.ScreenHas("not printed")) << cups.Log();
    s.Run("<F9>N<Enter>Y<Enter>LIST<Enter>NAME,NUM" + rest);
  }
  fs::current_path(old_dir);
  const std::string listing = ReadFile(dir + "/LIST.prn");
  ASSERT_GT(listing.size(), 1000u);
  ASSERT_TRUE(WaitForSize(dir + "/cups/out", listing.size())) << cups.Log();
  EXPECT_EQ(ReadFile(dir + "/cups/out"), listing);
}

}  // namespace
}  // namespace quillon
