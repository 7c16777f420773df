// RecordContext: what an expression sees of the current record. The table
// implements it; tests of the expression language use a plain in-memory one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/base/value.h"
#include "platform/engine/field_type.h"

namespace quillon {

class RecordContext {
 public:
  virtual ~RecordContext() = default;

  // Alias of the open table (the file's base name in upper case), for
  // "ALIAS->FIELD" references.
  virtual std::string Alias() const = 0;
  // Field number from 1 by name, any case; 0 when there is no such field.
  virtual int FieldPos(std::string_view name) const = 0;
  // Type of field n; kUnknown for a type this engine only shows as raw
  // text, which reads as character, and for no field.
  virtual FieldType TypeOfField(int pos) const = 0;
  virtual int FieldLength(int pos) const = 0;
  virtual int FieldDecimals(int pos) const = 0;
  // Value of field n of the current record.
  virtual Value FieldValue(int pos) = 0;

  virtual uint32_t RecNo() const = 0;
  virtual uint32_t RecCount() = 0;
  virtual bool Deleted() = 0;
};

}  // namespace quillon
