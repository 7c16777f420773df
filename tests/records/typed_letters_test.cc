// Letters typed into a field are stored as the bytes the table's own code
// page defines for them, never as a byte that only looks the same on screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "support/file_bytes.h"
#include "support/run_command.h"
#include "support/station.h"
#include "support/table_builder.h"
#include "support/test_paths.h"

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
  for (const Case& c : {Case{"1252", 0}, Case{"ISO-8859-1", 0}, Case{"", 0x57}, Case{"", 0x03},
                        Case{"ANSI 1252", 0}, Case{"ANSI 1250", 0}}) {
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

TEST(TypedLettersTest, ALetterThePageCannotHoldIsRefusedWithAnAlert) {
  const std::string path = testing::ScratchDir() + "/t.dbf";
  const size_t record = 32 + 32 + 1;
  const std::string alert = "Ł (U+0141) is not in code page 437";
  testing::WriteTestTable(path, {{"NAME", 'C', 6}}, {{{"abcdef"}}});
  {
    Station s(path);
    EXPECT_FALSE(s.Run("<Enter>xyŁódź€"));
    EXPECT_TRUE(s.ScreenHas(alert));
    EXPECT_EQ(testing::ReadFile(path).substr(record + 1, 6), "abcdef") << "nothing is written yet";
  }
  Station s(path);
  EXPECT_FALSE(s.Run("<Enter>xyŁ<Enter>z<Enter>"));
  EXPECT_FALSE(s.ScreenHas(alert));
  EXPECT_EQ(testing::ReadFile(path).substr(record + 1, 6), "xyzdef") << "what was typed before it stays";
}

// A table whose .cpg says UTF-8, as GDAL, QGIS and pyshp write it.
class Utf8TableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = testing::ScratchDir();
    path_ = dir_ + "/t.dbf";
    testing::WriteTestTable(path_, {{"NAME", 'C', 10}, {"CODE", 'C', 2}},
                            {{{"Smith", "AB"}}, {{"Z\xC3\xBCrich"}}});
    std::ofstream(dir_ + "/t.cpg") << "UTF-8";
  }
  // The NAME bytes of the first record.
  std::string FirstName() const { return testing::ReadFile(path_).substr(32 * 3 + 1 + 1, 10); }

  std::string dir_;
  std::string path_;
};

TEST_F(Utf8TableTest, TypedCharactersAreStoredAsUtf8AndReadBackByOtherPrograms) {
  Station s(path_);
  EXPECT_FALSE(s.Run("<Enter>Łódź<C-y><Enter>"));
  EXPECT_EQ(FirstName(),
            "\xC5\x81\xC3\xB3"
            "d\xC5\xBA"
            "   ");
  EXPECT_TRUE(s.ScreenHas("Łódź       │ AB ")) << s.Row(4);

  testing::CommandResult read = testing::RunCommand(
      "/usr/bin/python3 -c \"import dbfread; print('|'.join(r['NAME'] + '/' + r['CODE'] for r in "
      "dbfread.DBF('" +
      path_ + "', encoding='utf-8')))\"");
  ASSERT_EQ(read.status, 0) << "python3-dbfread is needed as an independent reader";
  EXPECT_EQ(read.output, "Łódź/AB|Zürich/\n");
}

TEST_F(Utf8TableTest, AFieldTakesTheCharactersThatFitItsBytes) {
  struct Case {
    const char* keys;
    std::string name;  // the bytes stored
  };
  const Case cases[] = {
      // Ten bytes hold five two-byte characters; a sixth is refused whole.
      {"<Enter><C-y><Ins>ŁŁŁŁŁŁ<Enter>", "\xC5\x81\xC5\x81\xC5\x81\xC5\x81\xC5\x81"},
      // Three three-byte euros and a letter fill them; a fourth euro does not fit.
      {"<Enter><C-y>€€€a€<Enter>",
       "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC"
       "a"},
      // Deleting a character gives all its bytes back.
      {"<Enter><C-y>aéb<Home><Right><Del><Enter>", "ab        "},
  };
  for (const Case& c : cases) {
    SetUp();
    Station s(path_);
    EXPECT_FALSE(s.Run(c.keys)) << c.keys;
    EXPECT_EQ(FirstName(), c.name) << c.keys;
  }
}

}  // namespace
}  // namespace quillon
