// MTRand: the pseudo-random generator of the system, the Mersenne Twister
// MT19937 (624-word state, the published seeding, twist and tempering).
//
// All arithmetic is on 32-bit words: after seed(s) the outputs are those of
// the reference generator initialised with s, word for word. The generator is
// not synchronised; it is used on the host's thread only.
#pragma once

#include <cstdint>
#include <ctime>

class MTRand {
 public:
  typedef std::uint32_t uint32;

  enum { N = 624, M = 397 };

  // Seeds itself with seed().
  MTRand();

  // The next 32-bit output.
  uint32 randInt();
  // A uniform integer in 0..n-1, drawn by masking and redrawing (no modulo),
  // so every value is equally likely. n = 0 means the full 32-bit range.
  uint32 randIntExc(const uint32& n);

  // 624 words from the system's random source; where that cannot be read in
  // full, a hash of the time and the processor clock.
  void seed();
  void seed(uint32 s);
  // The reference initialisation by an array of key words. No key words (a
  // null array or a count of 0) count as the single key word 0.
  void seed(const uint32* words, uint32 count);

  // Folds the bytes of t and of c into one seed word; a process-wide counter
  // makes two calls within one clock tick differ.
  static uint32 hash(std::time_t t, std::clock_t c);

 private:
  void initialize(uint32 s);
  void reload();

  static uint32 hiBit(uint32 u) { return u & 0x80000000u; }
  static uint32 loBit(uint32 u) { return u & 0x00000001u; }
  static uint32 loBits(uint32 u) { return u & 0x7fffffffu; }
  static uint32 mixBits(uint32 u, uint32 v) { return hiBit(u) | loBits(v); }
  static uint32 twist(uint32 m, uint32 s0, uint32 s1) {
    return m ^ (mixBits(s0, s1) >> 1) ^ ((0u - loBit(s1)) & 0x9908b0dfu);
  }

  uint32 m_uintState[N];
  uint32* m_uintNext = m_uintState;  // the next state word to temper
  int m_intLeft = 0;                 // words left before the state is regenerated
};

// Platform seam: fills words[0..count) from the system's random source;
// false when the source cannot be opened or yields fewer bytes.
bool ReadSystemRandomWords(std::uint32_t* words, int count);
