// console_echo: takes the screen over and logs the code of every event it
// receives, one line each, to a file; quits on "q". Used by the end-to-end
// tests of the terminal back end (driven through tmux) and handy to see
// what a terminal sends.
//
//   console_echo LOG [--keys] [--mouse] [--motion]
//     --keys    log key codes of the key wait instead of event codes
//     --mouse   switch pointer events on (--motion: with motion)
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "platform/console.h"
#include "platform/console/terminal_backend.h"

namespace {

void Log(std::FILE* log, const std::string& line) {
  std::fputs((line + "\n").c_str(), log);
  std::fflush(log);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: console_echo LOG [--keys] [--mouse] [--motion]\n");
    return 2;
  }
  bool keys = false, mouse = false, motion = false;
  for (int i = 2; i < argc; ++i) {
    keys = keys || std::strcmp(argv[i], "--keys") == 0;
    mouse = mouse || std::strcmp(argv[i], "--mouse") == 0;
    motion = motion || std::strcmp(argv[i], "--motion") == 0;
  }
  std::FILE* log = std::fopen(argv[1], "w");
  if (log == nullptr) {
    std::perror(argv[1]);
    return 2;
  }
  quillon::Console console(std::make_unique<quillon::TerminalBackend>());
  quillon::Status status = console.TakeOver();
  if (!status.ok()) {
    console.LineText(status.message(), "W+/N");
    console.LineBreak();
    Log(log, "refused");
    return 2;
  }
  console.SetCursor(0);
  console.SetMouse(mouse || motion, motion);
  console.DispBegin();
  console.SetColour("W+/B");
  console.ClearAll();
  console.Box(0, 0, console.MaxRow(), console.MaxCol(), U"2");
  console.Write(1, 2, "console_echo ready: press keys, q quits");
  console.DispEnd();
  Log(log, "ready " + std::to_string(::getpid()) + " " + std::to_string(console.MaxRow() + 1) + "x" +
               std::to_string(console.MaxCol() + 1));
  int line = 0;
  for (;;) {
    std::string entry;
    bool quit = false;
    if (keys) {
      // The log shows the key wait's keys by their key codes.
      const int code = quillon::KeyCodeOf(console.WaitKey());
      entry = std::to_string(code);
      quit = code == 'q';
    } else {
      quillon::Event event = console.WaitEvent();
      entry = std::to_string(event.code);
      if (event.code >= quillon::event_code::kMouseFirst && event.code != quillon::event_code::kResize) {
        entry += " " + std::to_string(event.row) + " " + std::to_string(event.col);
      }
      if (event.code == quillon::event_code::kResize) {
        entry += " " + std::to_string(console.MaxRow() + 1) + "x" + std::to_string(console.MaxCol() + 1);
        console.ClearAll();
        console.Box(0, 0, console.MaxRow(), console.MaxCol(), U"2");
      }
      quit = event.code == 'q';
    }
    Log(log, entry);
    console.Write(3 + line % 10, 2, (entry + "            ").substr(0, 30));
    ++line;
    if (quit) break;
  }
  console.Release();
  Log(log, "bye");
  std::fclose(log);
  return 0;
}
