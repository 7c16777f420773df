/*
 * Tests for InputDecoder. Feed takes terminal bytes, Next yields key and mouse events, and Tick
 * advances time so that a lone Esc or a partial sequence settles once the Esc timeout passes since
 * the last byte. Decode renders the events as key notation, with mouse reports in brackets, so
 * that expected strings can name several terminals' encodings of the same keys. Further tests
 * cover the timeout counting, mouse reports, byte-by-byte feeding, the Esc delay setting and the
 * dropping of overlong garbage.
 */
#include "platform/console/input_decoder.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Feeds bytes, lets the Esc timeout pass, and gives the keys in notation.
std::string Decode(std::string_view bytes, bool settle = true) {
  InputDecoder decoder;
  decoder.Feed(bytes);
  // One full timeout settles anything left waiting, such as a lone Esc.
  if (settle) decoder.Tick(InputDecoder::kEscTimeoutMs);
  std::string notation;
  while (std::optional<InputEvent> event = decoder.Next()) {
    if (event->kind == InputEvent::Kind::kKey) {
      notation += KeyNotation(event->key);
    } else if (event->kind == InputEvent::Kind::kMouse) {
      // Indexed by the MouseAction's integer value, so the order of these labels has to follow
      // that enum's order.
      constexpr const char* kActions[] = {"[click ", "[middle ",   "[right ",
                                          "[move ",  "[wheel up ", "[wheel down "};
      notation += kActions[static_cast<int>(event->mouse)] + std::to_string(event->row) + "," +
                  std::to_string(event->col) + "]";
    }
  }
  return notation;
}

struct Case {
  const char* terminal;
  const char* bytes;
  const char* keys;
};

// Different byte sequences from several terminals map to the same keys. An empty expectation means
// the sequence is read and dropped whole, without leaking stray characters.
TEST(InputDecoderTest, KeysOfTerminalFamilies) {
  const Case cases[] = {
      // xterm, VTE (GNOME Terminal, Tilix), kitty and iTerm2 in their default modes
      {"xterm", "\x1b[A\x1b[B\x1b[C\x1b[D", "<Up><Down><Right><Left>"},
      {"xterm", "\x1b[H\x1b[F", "<Home><End>"},
      {"xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", "<F1><F2><F3><F4>"},
      {"xterm", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
       "<F5><F6><F7><F8><F9><F10><F11><F12>"},
      {"xterm", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", "<Ins><Del><PgUp><PgDn>"},
      {"xterm", "\x1b[1;3P\x1b[1;3Q", "<A-F1><A-F2>"},
      {"xterm", "\x1b[5;5~\x1b[6;5~", "<C-PgUp><C-PgDn>"},
      {"xterm", "\x1b[1;5H\x1b[1;5F\x1b[1;5D\x1b[1;5C", "<C-Home><C-End><C-Left><C-Right>"},
      {"xterm", "\x1b[1;2A\x1b[1;6C\x1b[3;3~", "<S-Up><C-S-Right><A-Del>"},
      {"xterm", "\x1b[15;2~\x1b[24;5~", "<S-F5><C-F12>"},
      {"xterm", "\x1b[Z", "<S-Tab>"},
      {"xterm app cursor", "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF", "<Up><Down><Right><Left><Home><End>"},
      {"xterm keypad", "\x1bOM\x1bOk\x1bOp", "<Enter>+0"},
      {"xterm old modifiers", "\x1bO5P\x1b[5A", "<C-F1><C-Up>"},
      {"xterm modifyOtherKeys", "\x1b[27;5;121~", "<C-y>"},
      // tmux and screen
      {"tmux", "\x1b[1~\x1b[4~", "<Home><End>"},
      {"rxvt", "\x1b[7~\x1b[8~\x1b[5^\x1b[2$", "<Home><End><C-PgUp><S-Ins>"},
      {"rxvt", "\x1bOa\x1b[c\x1b[25~", "<C-Up><S-Right><S-F3>"},
      {"rxvt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", "<F1><F2><F3><F4>"},
      // the Linux console
      {"linux", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "<F1><F2><F3><F4><F5>"},
      // kitty's own protocol
      {"kitty", "\x1b[27u\x1b[13u\x1b[97;5u\x1b[97:65;2u", "<Esc><Enter><C-a><S-a>"},
      // iTerm2 and PuTTY style Alt: Esc before a sequence
      {"iterm2", "\x1b\x1b[A\x1b\x1bOP", "<A-Up><A-F1>"},
      // plain bytes
      {"plain", "abc", "abc"},
      {"plain", "\r\t\x7f\x08\n", "<Enter><Tab><BS><BS><Enter>"},
      {"plain", "\x19\x01", "<C-y><C-a>"},
      {"utf-8", "\xc3\xa9\xe2\x82\xac", "é€"},
      {"alt", "\x1bx\x1b\r\x1b\x7f", "<A-x><A-Enter><A-BS>"},
      // replies and unknown sequences are dropped whole
      {"focus", "\x1b[I\x1b[O", ""},
      {"private",
       "\x1b[?1;2c"
       "x",
       "x"},
      {"unknown", "\x1b[99~y", "y"},
      {"kitty wide character", "\x1b[51227u", ""},
      {"kitty Ctrl with a capital letter", "\x1b[73;5u", "<C-i>"},
      {"modifyOtherKeys with rxvt's Ctrl mark", "\x1b[27;0;71^\x1b[27;;71@", "<C-g><C-S-g>"},
  };
  // bytes + 1 skips the leading byte, the Esc in the sequence cases, so the failure message prints
  // readably.
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.terminal << ": " << c.bytes + 1;
}

// The countdown starts at the full timeout. One millisecond short it still waits; at the timeout
// the Esc comes out as plain Esc, not Alt, and -1 means nothing is pending.
TEST(InputDecoderTest, LoneEscWaitsForTheTimeout) {
  InputDecoder decoder;
  decoder.Feed("\x1b");
  EXPECT_FALSE(decoder.has_event());
  EXPECT_EQ(decoder.ms_until_timeout(), InputDecoder::kEscTimeoutMs);
  decoder.Tick(InputDecoder::kEscTimeoutMs - 1);
  EXPECT_FALSE(decoder.has_event());  // just before the threshold: still waiting
  EXPECT_EQ(decoder.ms_until_timeout(), 1);
  decoder.Tick(1);
  std::optional<InputEvent> event = decoder.Next();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->key.name, KeyName::kEsc);
  EXPECT_FALSE(event->key.alt);
  EXPECT_EQ(decoder.ms_until_timeout(), -1);
}

// The timeout counts from the last byte received, not from the Esc: after '[' only 20 ms have
// passed, so the sequence is still waiting.
TEST(InputDecoderTest, AnArrowSplitAcrossReadsIsNeverEsc) {
  InputDecoder decoder;
  decoder.Feed("\x1b");
  decoder.Tick(10);
  decoder.Feed("[");
  decoder.Tick(20);  // 30 ms since the Esc, but only 20 since the last byte
  EXPECT_FALSE(decoder.has_event());
  decoder.Feed("A");
  std::optional<InputEvent> event = decoder.Next();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->key, (Key{KeyName::kUp}));
  EXPECT_FALSE(decoder.Next());
}

// Settling turns two Escs into two Esc keys, and Esc followed by a single printable byte into an
// Alt key. Incomplete CSI sequences and incomplete characters are dropped.
TEST(InputDecoderTest, SettledPartialSequences) {
  EXPECT_EQ(Decode("\x1b\x1b"), "<Esc><Esc>");
  EXPECT_EQ(Decode("\x1b["), "<A-[>");
  EXPECT_EQ(Decode("\x1bO"), "<A-O>");
  EXPECT_EQ(Decode("\x1b[1;"), "");            // a truncated sequence is dropped
  EXPECT_EQ(Decode("\xc3"), "");               // so is a truncated character
  EXPECT_EQ(Decode("\x1b[A", false), "<Up>");  // complete: no timeout needed
  // Without settling, x comes out while the trailing Esc is still held back for the timeout.
  EXPECT_EQ(Decode("x\x1b", false), "x");
}

TEST(InputDecoderTest, SgrMouse) {
  // The report's 10;5 gives row 4, column 9: the report lists the column first, and each number is
  // one-based. The release that follows gives no event.
  EXPECT_EQ(Decode("\x1b[<0;10;5M\x1b[<0;10;5m"), "[click 4,9]");  // release dropped
  EXPECT_EQ(Decode("\x1b[<2;1;1M"), "[right 0,0]");
  EXPECT_EQ(Decode("\x1b[<1;1;1M\x1b[<1;1;1m"), "[middle 0,0]");
  // The Ctrl-marked reports, 18 and 16, still give right and click.
  EXPECT_EQ(Decode("\x1b[<18;2;1M"), "[right 0,1]");  // with Ctrl
  EXPECT_EQ(Decode("\x1b[<16;3;4M"), "[click 3,2]");  // with Ctrl
  EXPECT_EQ(Decode("\x1b[<35;7;8M"), "");             // motion not asked for
  // The wheel is a mouse report, not a key: a window without the mouse
  // never reads it as one.
  EXPECT_EQ(Decode("\x1b[<64;7;8M\x1b[<65;7;8M\x1b[<66;7;8M"), "[wheel up 7,6][wheel down 7,6]");
  EXPECT_EQ(Decode("\x1b[<0;0;0M"), "");  // off the screen
  InputDecoder decoder;
  // Once motion is asked for, a move report becomes an event; its 7;8 gives row 7, column 6.
  decoder.set_report_motion(true);
  decoder.Feed("\x1b[<35;7;8M\x1b[<32;2;2M");
  std::optional<InputEvent> move = decoder.Next();
  ASSERT_TRUE(move);
  EXPECT_EQ(move->kind, InputEvent::Kind::kMouse);
  EXPECT_EQ(move->mouse, MouseAction::kMove);
  EXPECT_EQ(move->row, 7);
  EXPECT_EQ(move->col, 6);
  EXPECT_TRUE(decoder.Next());
}

// As with SGR reports, a press gives an event and a release gives none.
TEST(InputDecoderTest, X10Mouse) {
  EXPECT_EQ(Decode("\x1b[M !!"), "[click 0,0]");
  EXPECT_EQ(Decode("\x1b[M#!!"), "");  // release
  EXPECT_EQ(Decode("\x1b[M\"!!"), "[right 0,0]");
  EXPECT_EQ(Decode("\x1b[M!!!"), "[middle 0,0]");
}

// Every sequence in the stream is complete, so feeding it one byte at a time gives the same events
// without any Tick.
TEST(InputDecoderTest, ByteByByteGivesTheSameKeys) {
  const std::string stream = "a\x1b[1;5C\x1bOP\x1b[<0;3;3M\xc3\xa9\x1b[15~\x1bx";
  InputDecoder decoder;
  for (char byte : stream) decoder.Feed(std::string_view(&byte, 1));
  std::string notation;
  while (std::optional<InputEvent> event = decoder.Next()) {
    notation += event->kind == InputEvent::Kind::kKey ? KeyNotation(event->key) : "[mouse]";
  }
  EXPECT_EQ(notation, "a<C-Right><F1>[mouse]é<F5><A-x>");
}

// Each gap is 40 ms, under the timeout, so the arrow stays whole although 80 ms pass between its
// first and last byte.
TEST(InputDecoderTest, AnArrowSplitByASlowLinkStaysAnArrow) {
  InputDecoder decoder;
  decoder.Feed("\x1b");
  decoder.Tick(40);
  decoder.Feed("[");
  decoder.Tick(40);
  decoder.Feed("A");
  std::optional<InputEvent> event = decoder.Next();
  ASSERT_TRUE(event);
  EXPECT_EQ(event->key.name, KeyName::kUp);
  EXPECT_FALSE(decoder.Next());
}

TEST(InputDecoderTest, TheEscDelayIsSettable) {
  InputDecoder decoder;
  // After 250 of the 300 ms, 50 remain; the Esc comes out only when they pass.
  decoder.set_esc_timeout_ms(300);
  decoder.Feed("\x1b");
  decoder.Tick(250);
  EXPECT_FALSE(decoder.has_event());
  EXPECT_EQ(decoder.ms_until_timeout(), 50);
  decoder.Tick(50);
  ASSERT_TRUE(decoder.has_event());
  EXPECT_EQ(decoder.Next()->key.name, KeyName::kEsc);
}

// Unset, empty, non-numeric or negative settings fall back to the default. Zero is raised to 1 ms,
// and an overflowing number is capped at kMaxEscTimeoutMs.
TEST(InputDecoderTest, EscDelaySettingIsReadAsCursesDoes) {
  struct DelayCase {
    const char* setting;
    int ms;
  };
  const DelayCase cases[] = {
      {nullptr, InputDecoder::kEscTimeoutMs},
      {"", InputDecoder::kEscTimeoutMs},
      {"250", 250},
      {"0", 1},
      {"12ms", InputDecoder::kEscTimeoutMs},
      {"-5", InputDecoder::kEscTimeoutMs},
      {"99999999999999999999", InputDecoder::kMaxEscTimeoutMs},
  };
  for (const DelayCase& c : cases)
    EXPECT_EQ(EscDelayFromSetting(c.setting), c.ms) << (c.setting ? c.setting : "unset");
  EXPECT_GE(InputDecoder::kEscTimeoutMs, 80);  // a 40 ms gap inside a key is common over SSH
}

// 500 digits after an Esc sequence start, then z. After one timeout nothing is pending, so the
// overlong sequence was discarded rather than kept waiting for an end.
TEST(InputDecoderTest, GarbageNeverGrowsTheBuffer) {
  InputDecoder decoder;
  decoder.Feed("\x1b[" + std::string(500, '1'));
  decoder.Feed("z");
  decoder.Tick(InputDecoder::kEscTimeoutMs);
  EXPECT_EQ(decoder.ms_until_timeout(), -1);
}

}  // namespace
}  // namespace quillon
