// NtxTree: the B-tree of one NTX file, read and changed through a File.
//
// Reading: a cursor walks the tree with a stack of (page, slot), so that go
// first, go last, seek and one step are a handful of page reads. Pages are
// cached (a bounded cache) and dropped whenever the header's update counter
// shows that another station changed the file. Every read is bounded by the
// file size, descents are limited in depth and a full walk never visits a
// page twice, so a damaged file ends in a Corruption status, never a hang.
//
// Changing: Insert/Erase (or Change, both under one lock) take the index
// lock, re-read the header, change pages in memory, then write every
// changed page to a page of its own (copy on write: the page that points
// at it changes too, up to a new root), and last the head of the header:
// the new root with the counter incremented. Until that one small write the
// file holds the old tree whole, after it the new one, so a crash or a full
// disk at any moment leaves a whole tree. Pages left out of the tree are
// used again by the next change while no other station changed the file
// in between (they are ours alone: nothing reaches them); the file's
// free-page pointer is left as found.
//
// A change can also be made in stages (StageChange, WriteStaged,
// PublishStaged, WithdrawPublished, EndStaged), so that a table writes a
// record and all its indexes as one unit.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/status.h"
#include "platform/engine/env.h"
#include "platform/engine/ntx/ntx_format.h"

namespace quillon::ntx {

// One index entry.
struct NtxEntry {
  std::string key;
  uint32_t recno = 0;
  friend bool operator==(const NtxEntry&, const NtxEntry&) = default;
};

// A position in the tree. Valid cursors stand on an entry; `at_end` is set
// when a move ran off either end.
struct NtxCursor {
  struct Frame {
    uint32_t page = 0;
    size_t slot = 0;  // child descended into, or (top frame) the current key
  };
  std::vector<Frame> path;
  NtxEntry entry;
  bool valid = false;
  uint16_t counter = 0;  // header counter when the path was taken
};

struct VerifyReport {
  uint64_t entries = 0;
  uint64_t pages = 0;
  int depth = 0;  // levels, 1 for a lone root leaf
};

class NtxTree;

// A check of the whole tree (NtxTree::Verify) taken a bounded number of
// pages at a time: NtxTree::StartCheck, then NtxTree::CheckSome until it
// gives true. Between two calls another station may change the file; the
// check then begins again on the new tree (`restarts` counts those).
class TreeCheck {
 public:
  using Visit = std::function<void(std::string_view key, uint32_t recno)>;
  const VerifyReport& report() const { return report_; }
  uint32_t restarts() const { return restarts_; }

 private:
  friend class NtxTree;
  struct Bound {
    std::string_view key;
    uint32_t recno = 0;
  };
  // A page checked, whose children are still to be checked; its page keeps
  // the views of its bounds and of its children's bounds alive.
  struct Frame {
    std::shared_ptr<const NtxPage> page;
    int level = 0;
    std::optional<Bound> low, high;
    size_t next_child = 0;
  };
  bool strict_ = true;
  Visit visit_;
  bool started_ = false;
  bool done_ = false;
  uint16_t counter_ = 0;
  uint32_t root_ = 0;
  uint32_t restarts_ = 0;
  std::vector<Frame> stack_;
  std::vector<bool> seen_;
  int leaf_level_ = 0;
  VerifyReport report_;
};

class NtxTree {
 public:
  // Deepest tree accepted; far more than 4 billion entries need.
  static constexpr int kMaxDepth = 48;
  static constexpr size_t kCachePages = 256;

  // Reads and checks the header. `name` appears in error messages; `env`
  // gives the clock and the pauses of a wait for the index lock.
  static Result<std::unique_ptr<NtxTree>> Open(std::unique_ptr<File> file, std::string name,
                                               Env* env = Env::Default());
  ~NtxTree() { Release(); }
  NtxTree(const NtxTree&) = delete;
  NtxTree& operator=(const NtxTree&) = delete;

  const NtxHeader& header() const { return header_; }
  const std::string& name() const { return name_; }

  // Re-reads the header; drops the cached pages when the counter changed.
  // Returns true when it changed.
  Result<bool> Refresh();

  // ---- Reading (each returns Ok with cursor.valid false when there is no such entry)
  Status First(NtxCursor& cursor);
  Status Last(NtxCursor& cursor);
  Status Next(NtxCursor& cursor);
  Status Prev(NtxCursor& cursor);
  // For walks that take many entries: appends the record numbers of up to
  // `max` entries after the cursor's that its leaf page holds (none when it
  // stands in a branch page) and leaves the cursor on the last one taken,
  // as that many Next calls would. Entries of record 0 are passed over.
  Status NextInLeaf(NtxCursor& cursor, size_t max, std::vector<uint32_t>& recnos);
  // First entry >= (key, recno); key may be shorter than the key size, and
  // then only its length is compared. recno 0 finds the first of equal keys.
  Status Seek(NtxCursor& cursor, std::string_view key, uint32_t recno = 0);
  // Stands on exactly (key, recno); equal keys in any order are searched.
  // Ok with cursor.valid false when the entry is not in the index.
  Status Find(NtxCursor& cursor, std::string_view key, uint32_t recno);

  // Calls `visit` for each entry in key order, of the tree the file holds
  // now (a full walk; checks nothing beyond what reading needs, but never
  // revisits a page).
  Status Walk(const std::function<void(std::string_view key, uint32_t recno)>& visit);

  // ---- Changing: keys must be exactly key_size bytes.
  Status Insert(std::string_view key, uint32_t recno);
  // Ok and false when the entry was not there.
  Result<bool> Erase(std::string_view key, uint32_t recno);
  // Under one lock and one counter step: removes `remove` (when present) and
  // adds `add`, unless it is already there or (unique index) its key is.
  Status Change(const std::optional<NtxEntry>& remove, const std::optional<NtxEntry>& add);

  // ---- A change in stages. Nothing a reader sees changes before Publish.
  // Works out Change(remove, add) in memory under the index lock. With
  // `old_entry_required`, a `remove` the index does not hold is a damaged
  // or stale index (kCorruption), unless a unique index holds its key for
  // another record. On failure the change is ended.
  Status StageChange(const std::optional<NtxEntry>& remove, const std::optional<NtxEntry>& add,
                     bool old_entry_required);
  // Writes the staged pages where the tree does not reach (pages of their
  // own) and makes them durable.
  Status WriteStaged();
  // Makes them the tree: one write of the header's root and counter. When
  // that write fails the old root goes back (the counter moves on).
  Status PublishStaged();
  // After a published change, when the unit it belongs to failed: the old
  // tree is the tree again, under a new counter.
  Status WithdrawPublished();
  // Ends the staged change (kept when published, forgotten otherwise) and
  // lets the index lock go unless Hold keeps it.
  void EndStaged();

  // Checks the whole tree: bounds of every page, key order (entries in
  // (key, record) order when `strict`, else keys in byte order), separators
  // against the ranges of their children, all leaves at one depth, no page
  // reachable twice; with `strict` also the fill bounds (half to max keys in
  // every page but the root, no empty page but a root leaf) and no record 0.
  // `visit`, when given, sees every entry (record 0 too) page by page, in
  // no set order, so that one read of the tree both checks and surveys it.
  Result<VerifyReport> Verify(
      bool strict = true, const std::function<void(std::string_view key, uint32_t recno)>& visit = nullptr);

  // The record whose write was cut short (its writer stopped between the
  // record and the index's new tree, see kCutShortMarkOffset); nothing when
  // no write was. Read under the index lock (Hold) to tell a stopped writer
  // from one at work.
  Result<std::optional<uint32_t>> CutShortRecord();
  // Takes the mark away once the record was found to agree with the tree.
  Status ClearCutShortMark();

  // About `count` entries spread evenly over the key order, read from the
  // top levels of the tree (a few pages), with the first and the last
  // entry; entries of record 0 left out.
  Status SpreadEntries(size_t count, std::vector<NtxEntry>& entries);

  // The same check in steps: StartCheck, then CheckSome(pages) until it
  // gives true; each step reads at most `pages` pages (and at least one).
  // `visit` sees the entries as for Verify; when the check begins again on
  // a tree another station changed, `visit` sees the new tree's entries
  // from the start (check.restarts() tells).
  void StartCheck(TreeCheck& check, bool strict, TreeCheck::Visit visit = nullptr);
  Result<bool> CheckSome(TreeCheck& check, uint64_t pages);

  // How many reads of pages the file saw so far (a span of neighbouring
  // pages is one read), for tests of the cost of navigation.
  uint64_t page_reads() const { return page_reads_; }
  // Milliseconds a change waits for the index lock before giving up.
  void set_lock_wait_ms(int ms) { lock_wait_ms_ = ms; }
  // Takes the index lock ahead of one or more changes and keeps it until
  // Release, so that a record write and the index change that follows it
  // cannot be split by another station.
  Status Hold();
  void Release();
  bool held() const { return held_; }

 private:
  NtxTree(std::unique_ptr<File> file, std::string name, NtxHeader header, Env* env)
      : file_(std::move(file)), name_(std::move(name)), header_(std::move(header)), env_(env) {}

  // Reads and checks the whole header and the file size.
  Result<bool> ReadHeader();
  using PagePtr = std::shared_ptr<const NtxPage>;
  Result<PagePtr> ReadPage(uint32_t offset);
  // The bytes of the page at `offset` (in bounds), from the span read last
  // or read now. A read right after the one before reads a span twice as
  // long, up to kMaxSpanBytes, so that a walk over pages laid out one after
  // another costs a read per span, while a move to a page elsewhere reads
  // that page alone.
  Result<std::string_view> PageBytes(uint32_t offset);
  // Forgets every page read (another station changed the file, or we wrote
  // to it).
  void DropPages();
  // Reads the page one level below `path`, refusing a path that is too deep
  // or a page already on it (a damaged file's loop).
  Result<PagePtr> ReadPageBelow(const std::vector<NtxCursor::Frame>& path, uint32_t offset);
  Status Corrupt(const std::string& what) const;
  std::string PageLoop(uint32_t offset) const;
  // More entries than this in one walk means the walk goes round in circles.
  uint64_t EntryBound() const;

  // Cursor helpers.
  Status Edge(NtxCursor& cursor, bool last);
  Status DescendEdge(NtxCursor& cursor, uint32_t page, bool rightmost);
  Status AscendForward(NtxCursor& cursor);
  Status AscendBackward(NtxCursor& cursor);
  Status Settle(NtxCursor& cursor);
  Status SkipRecordZero(NtxCursor& cursor, bool forward);
  Result<bool> CheckCursor(NtxCursor& cursor);

  // Update session.
  Status Lock();
  void Unlock();
  Status Begin();
  // WriteStaged and PublishStaged, then EndStaged.
  Status Commit();
  bool staged_changes() const;
  Result<bool> KeyHeldByAnother(std::string_view key);
  // Makes every page that points at a changed page a changed page too.
  Status CloseUpward();
  Status WriteHead(uint32_t root, uint16_t counter);
  Result<NtxPage*> Mutable(uint32_t offset);
  // A page to write to: one left out of the tree by an earlier change of
  // ours, else a new one at the end of the file.
  uint32_t TakePage();
  uint32_t NewPage(NtxPage page);
  Status InsertLocked(std::string_view key, uint32_t recno);
  Result<bool> EraseLocked(std::string_view key, uint32_t recno);
  Status FixUnderflow(std::vector<NtxCursor::Frame> path);

  struct EntryRef {
    std::string_view key;
    uint32_t recno;
  };
  // Checks one page against its bounds and pushes it on the check's stack.
  Status CheckPage(TreeCheck& check, uint32_t offset, int level, const std::optional<TreeCheck::Bound>& low,
                   const std::optional<TreeCheck::Bound>& high);

  std::unique_ptr<File> file_;
  std::string name_;
  NtxHeader header_;
  uint64_t file_size_ = 0;
  std::unordered_map<uint32_t, PagePtr> cache_;
  static constexpr size_t kMaxSpanBytes = 256 << 10;
  // Bytes of the file from span_start_ on, as last read: the first
  // span_length_ bytes of span_.
  std::string span_;
  uint64_t span_start_ = 0;
  size_t span_length_ = 0;
  uint64_t page_reads_ = 0;
  // The record the staged change is for (0: none known), whether
  // WriteStaged marked the file with it, and whether Begin found the mark
  // of a writer that stopped (it then stays for the next start's check).
  uint32_t unit_recno_ = 0;
  bool marked_ = false;
  bool mark_found_ = false;
  Env* env_;
  int lock_wait_ms_ = 2000;
  bool held_ = false;

  // State of an update in progress.
  bool updating_ = false;
  bool published_ = false;
  std::map<uint32_t, NtxPage> dirty_;         // changed copies of pages of the tree, by their old offset
  std::map<uint32_t, NtxPage> fresh_;         // new pages, by offset
  std::map<uint32_t, uint32_t> parent_of_;    // the page each page read was found under
  std::set<uint32_t> abandoned_;              // pages of the tree a merge leaves out
  std::map<uint32_t, NtxPage> staged_pages_;  // what WriteStaged wrote, by offset
  std::vector<uint32_t> written_;             // offsets WriteStaged wrote
  std::vector<uint32_t> retired_;             // pages of the old tree the change replaces
  uint64_t next_page_ = 0;
  uint32_t old_root_ = 0;
  uint16_t old_counter_ = 0;

  // Pages no tree of this file reaches, which this open left behind; valid
  // while the header's counter is `free_counter_`.
  std::vector<uint32_t> free_pages_;
  std::optional<uint16_t> free_counter_;
};

}  // namespace quillon::ntx
