// FieldType: what a field of a table holds, as this program reads it.
#pragma once

#include <cstdint>

namespace quillon {

// The types are named for what they hold, not for the letter a field
// descriptor stores: tables of other versions give some letters other
// meanings, so the letter is read into a type in one place
// (FieldTypeOfLetter) and written from it in one place (TypeLetter). A
// type this program does not read is kUnknown, and its field keeps the
// stored letter to show and to write back as it stands (FieldInfo).
// A switch over the types lists every one of them, so that a new type is
// met wherever the program must decide what to do with it.
enum class FieldType : uint8_t {
  kCharacter,  // C: text of a fixed width
  kNumeric,    // N: a number written as digits, right-aligned
  kDate,       // D: YYYYMMDD
  kLogical,    // L: T, F, Y, N or blank
  kMemo,       // M: the number of the text's first block in the memo file
  // The types of later versions (see TableVersion); a dBase III table
  // has none of them.
  kFloat,     // F: a number written as digits, like N
  kInteger,   // I, +: a 4-byte binary integer
  kDouble,    // B (Visual FoxPro), O (dBase 7): an 8-byte binary double
  kCurrency,  // Y: an 8-byte integer of ten-thousandths
  kDateTime,  // T, @: a date and a time of day in 8 binary bytes
  kVarChar,   // V: text whose length may be stored in its last byte
  kBinary,    // G, P, W, Q, B (dBase IV): a picture, object or bytes; shown as a marker
  kUnknown,   // any other letter: shown as its raw bytes, never written
};

// The type a descriptor letter stands for, in either case; kUnknown for a
// letter this program does not read.
FieldType FieldTypeOfLetter(char letter);

// The same for a table of a later version, whose letters name more types
// (and B another one in Visual FoxPro than in dBase IV).
enum class TableVersion : uint8_t;
FieldType FieldTypeOfLetter(char letter, TableVersion version);

// The letter a descriptor stores for a type this program reads; '\0' for
// kUnknown, whose letter only its field knows. The later types give their
// Visual FoxPro letter; a field of another version keeps its own.
char KnownTypeLetter(FieldType type);

// The dBase III type whose values a type gives (numbers for F, I, B, Y;
// text for T, V and the binary marker), for the expression language and
// the screens; the dBase III types and kUnknown give themselves.
FieldType ValueKindOf(FieldType type);

// True for the types the engine reads and writes: the five of dBase III
// and F, which is stored as N is.
bool IsEditableType(FieldType type);

}  // namespace quillon
