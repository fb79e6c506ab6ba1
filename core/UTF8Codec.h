// The plug-in's one strict UTF-8 codec: standard UTF-8, one sequence at a time.
// SystemText.h builds its texts on it; the file streams use it to keep a
// sequence whole across the pieces they convert. (UniString's charsets 1 and
// 101 keep a codec of their own, which the system's stored bytes define.)
#pragma once

#include <cstddef>

// Length of the sequence that a byte starts: 1 for ASCII, 2 to 4 for the lead
// bytes C2 to F4, 0 for every other byte (a continuation byte, C0, C1, F5 to FF).
int UTF8SequenceLength(unsigned char lead);

// Reads the sequence at bytes[0..left) (left >= 1). A well-formed sequence
// answers its length and puts its code point in *codePoint. An ill-formed one
// (an overlong form, an encoded surrogate, a value past U+10FFFF, a cut-short
// sequence, a stray byte) answers 0 and puts the length of its maximal
// ill-formed part (at least 1) in *badLength.
int UTF8ReadSequence(unsigned char const* bytes, size_t left, unsigned* codePoint, int* badLength);

// Writes a code point (at most U+10FFFF, no surrogate) as one to four bytes at
// out and answers their count.
int UTF8WriteCodePoint(unsigned codePoint, char* out);
