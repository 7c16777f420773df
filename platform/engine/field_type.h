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
  kUnknown,    // any other letter: shown as its raw bytes, never written
};

// The type a descriptor letter stands for, in either case; kUnknown for a
// letter this program does not read.
FieldType FieldTypeOfLetter(char letter);

// The letter a descriptor stores for a type this program reads; '\0' for
// kUnknown, whose letter only its field knows.
char KnownTypeLetter(FieldType type);

// True for the types the engine reads and writes (the five of dBase III).
bool IsEditableType(FieldType type);

}  // namespace quillon
