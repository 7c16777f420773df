// Letters typed into a field are stored as the bytes the table's own code
// page defines for them, never as a byte that only looks the same on screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "records/station.h"
#include "support/file_bytes.h"
#include "support/test_paths.h"
#include "support/test_table.h"

namespace quillon {
namespace {

using testing::Station;

TEST(TypedLettersTest, AccentedLettersTakeThePagesOwnBytes) {
  const std::string dir = testing::ScratchDir();
  const std::string path = dir + "/t.dbf";
  struct Case {
    std::string cpg;                // the page named beside the table
    unsigned char language_driver;  // or by the header's mark
  };
  for (const Case& c : {Case{"1252", 0}, Case{"ISO-8859-1", 0}, Case{"", 0x57}, Case{"", 0x03}}) {
    testing::WriteTestTable(path, {{"NAME", 'C', 6}}, {{{"abcdef"}}});
    if (c.language_driver != 0) {
      std::string bytes = testing::ReadFile(path);
      bytes[29] = static_cast<char>(c.language_driver);
      testing::WriteFile(path, bytes);
    }
    std::remove((dir + "/t.cpg").c_str());
    if (!c.cpg.empty()) std::ofstream(dir + "/t.cpg") << c.cpg;
    const std::string label = c.cpg + std::to_string(c.language_driver);

    Station s(path);
    EXPECT_FALSE(s.Run("<Enter>üÉéÇ<Enter>")) << label;
    const std::string bytes = testing::ReadFile(path);
    const size_t record = 32 + 32 + 1;
    EXPECT_EQ(bytes.substr(record, 7),
              " \xFC\xC9\xE9\xC7"
              "ef")
        << label;
    EXPECT_TRUE(s.ScreenHas("üÉéÇef")) << label;
  }
}

}  // namespace
}  // namespace quillon
