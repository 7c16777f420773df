/*
 * Takes a list of indexes through the stages of one record change, each stage going in list order
 * and stopping at the first index that fails. Two counters record how far Before and Publish got:
 * the destructor ends only the begun indexes, and Withdraw undoes only the published ones, last
 * first. A repeated Before or Publish picks up where the last one stopped.
 */
#include "platform/engine/index_unit.h"

#include <string>

namespace quillon {

IndexUnit::~IndexUnit() {
  for (size_t i = 0; i < begun_; ++i) indexes_[i]->EndChange();
}

Status IndexUnit::Before(Table& table, uint32_t recno) {
  for (; begun_ < indexes_.size(); ++begun_) {
    if (Status s = indexes_[begun_]->BeforeChange(table, recno); !s.ok())
      return s.AboutFile(indexes_[begun_]->path());
  }
  return Status::Ok();
}

Status IndexUnit::Prepare(Table& table, uint32_t recno) {
  for (RecordOrder* index : indexes_) {
    if (Status s = index->PrepareChange(table, recno); !s.ok()) return s.AboutFile(index->path());
  }
  return Status::Ok();
}

Status IndexUnit::Write() {
  for (RecordOrder* index : indexes_) {
    if (Status s = index->WriteChange(); !s.ok()) return s.AboutFile(index->path());
  }
  return Status::Ok();
}

Status IndexUnit::Publish() {
  for (; published_ < indexes_.size(); ++published_) {
    if (Status s = indexes_[published_]->PublishChange(); !s.ok())
      return s.AboutFile(indexes_[published_]->path());
  }
  return Status::Ok();
}

Status IndexUnit::Withdraw() {
  Status first;
  for (; published_ > 0; --published_) {
    Status s = indexes_[published_ - 1]->WithdrawChange();
    // The loop goes on past a failure, so every published change still gets its undo; only the
    // first failure is kept.
    if (first.ok() && !s.ok()) first = s.AboutFile(indexes_[published_ - 1]->path());
  }
  return first;
}

Status UnitFailure(const Status& cause, const Status& undo) {
  if (undo.ok()) return cause.Retold(cause.message() + "; nothing was written");
  return cause.Retold(cause.message() + "; the old values could not all be put back (" + undo.message() +
                      "), so the table and its indexes may not agree: build the indexes again");
}

}  // namespace quillon
