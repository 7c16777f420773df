// F6 through the quillon binary in a real terminal (tmux), and the page it
// writes opened in a real browser (headless Chromium): the cells the browser
// shows are the table's values, and a value holding a script is shown as
// text and never run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/run_command.h"
#include "support/table_builder.h"
#include "support/test_paths.h"
#include "support/tmux_terminal.h"

namespace quillon {
namespace {

using testing::ShellQuote;
using testing::TmuxTerminal;

using Rows = std::vector<std::vector<std::string>>;

// Text of the DOM as Chromium serialises it, with the four entities it
// writes decoded ("&nbsp;" as U+00A0).
std::string DecodeEntities(std::string text) {
  const std::pair<std::string, std::string> entities[] = {
      {"&nbsp;", "\xC2\xA0"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  std::string out;
  for (size_t at = 0; at < text.size();) {
    bool replaced = false;
    for (const auto& [entity, glyph] : entities) {
      if (text.compare(at, entity.size(), entity) == 0) {
        out += glyph, at += entity.size(), replaced = true;
        break;
      }
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

// The data cells of the dumped DOM, row by row.
Rows DumpedCells(const std::string& dom) {
  Rows rows;
  for (size_t tr = dom.find("<tr>"); tr != std::string::npos; tr = dom.find("<tr>", tr + 1)) {
    const size_t tr_end = dom.find("</tr>", tr);
    std::vector<std::string> cells;
    for (size_t td = dom.find("<td", tr); td != std::string::npos && td < tr_end;
         td = dom.find("<td", td + 1)) {
      const size_t text = dom.find('>', td) + 1;
      cells.push_back(DecodeEntities(dom.substr(text, dom.find("</td>", text) - text)));
    }
    if (!cells.empty()) rows.push_back(cells);
  }
  return rows;
}

// The DOM of a page after Chromium has loaded it (and run whatever script
// it would run); fails the test when Chromium cannot be run.
std::string DumpDom(const std::string& page_path, const std::string& profile_dir) {
  const std::string command =
      "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-quic --no-first-run "
      "--disable-background-networking --disable-component-update --disable-sync --user-data-dir=" +
      ShellQuote(profile_dir) + " --dump-dom " + ShellQuote("file://" + page_path) + " 2>/dev/null";
  testing::CommandResult result = testing::RunCommand(command);
  EXPECT_EQ(result.status, 0) << command;
  return result.output;
}

TEST(AppHtmlEndToEndTest, F6PageShowsTheTableInABrowserAndRunsNoScript) {
  const std::string binary = testing::BinaryDir() + "/quillon";
  ASSERT_EQ(access(binary.c_str(), X_OK), 0) << "build the quillon target first";
  ASSERT_EQ(std::system("tmux -V >/dev/null 2>&1"), 0) << "tmux is not installed: run scripts/ensure-deps";
  ASSERT_EQ(std::system("command -v chromium >/dev/null 2>&1"), 0)
      << "chromium is not installed: run scripts/ensure-deps (the page must be checked in a real browser)";

  const std::string dir = testing::ScratchDir();
  const std::string script = "<script>document.title='ran';document.body.innerHTML='ran'</script>";
  // 0x82 is "é" in code page 437, the code page of a table without a mark.
  testing::WriteTestTable(
      dir + "/t.dbf",
      {{"NAME", 'C', 12}, {"QTY", 'N', 6, 1}, {"SINCE", 'D', 8}, {"OK", 'L', 1}, {"NOTE", 'C', 80}},
      {{{"Caf\x82 & Bar", "  12.5", "20240131", "T", script}},
       {{"", "   0.0", "", "F", "x < y > z"}, true},
       {{"Zed", "  -3.0", "19991231", "N", ""}}});

  TmuxTerminal term(dir);
  ASSERT_TRUE(term.ok());
  term.Type(binary + " t");
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitForText("Record:      1/     3")) << term.Screen();
  term.Keys("Down Down F6");
  ASSERT_TRUE(term.WaitForText("Generate HTML table?")) << term.Screen();
  term.Keys("Enter");
  ASSERT_TRUE(term.WaitWhileText("Generate HTML table?")) << term.Screen();
  // The grid is re-read from the first record.
  ASSERT_TRUE(term.WaitForText("Record:      1/     3")) << term.Screen();
  term.Keys("F10");
  ASSERT_TRUE(term.WaitWhileText(".dbf View")) << term.Screen();

  const std::string page_path = dir + "/t.html";
  const std::string page = testing::ReadFile(page_path);
  ASSERT_FALSE(page.empty()) << "no page written";
  EXPECT_NE(page.find("<CAPTION ALIGN=TOP><B>t.dbf</B></CAPTION>\r\n"), std::string::npos) << page;

  const std::string dom = DumpDom(page_path, testing::ScratchDir());
  const std::string nbsp = "\xC2\xA0";
  const Rows expected = {
      {"Café & Bar  ", "  12.5", "31-01-2024", "Yes", script + std::string(80 - script.size(), ' ')},
      {nbsp, "   0.0", nbsp, "No", "x < y > z" + std::string(71, ' ')},
      {"Zed         ", "  -3.0", "31-12-1999", "No", nbsp},
  };
  EXPECT_EQ(DumpedCells(dom), expected) << dom;
  // Had the script run, the title and the body would say "ran".
  EXPECT_NE(dom.find("<title></title>"), std::string::npos) << dom;
  EXPECT_EQ(dom.find("<script"), std::string::npos) << dom;
  EXPECT_NE(dom.find("<caption align=\"TOP\"><b>t.dbf</b></caption>"), std::string::npos) << dom;
}

}  // namespace
}  // namespace quillon
