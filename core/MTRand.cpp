/*
 * Produces MT19937 output from a 624-word state. initialize and the seed overloads fill the state,
 * reload regenerates every word by the twist, and randInt tempers one word per call, calling
 * reload whenever m_intLeft reaches zero. Each seed path ends in reload, so outputs never come
 * from the untwisted initial state. The constructor seeds from the system's random source, falling
 * back to a hash of time and clock.
 */
#include "core/MTRand.h"

namespace {

// Makes seeds taken within the same clock tick differ.
MTRand::uint32 m_uintHashCounter = 0;

template <typename T>
MTRand::uint32 FoldBytes(const T& value) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&value);
  MTRand::uint32 h = 0;
  // Wraps modulo 2^32; for the two bytes 1 and 2, h goes 0, 1, then 1*257+2 = 259.
  for (std::size_t i = 0; i < sizeof value; ++i) h = h * 257u + bytes[i];
  return h;
}

}  // namespace

MTRand::MTRand() { seed(); }

void MTRand::initialize(uint32 s) {
  m_uintState[0] = s;
  for (uint32 i = 1; i < N; ++i)
    m_uintState[i] = 1812433253u * (m_uintState[i - 1] ^ (m_uintState[i - 1] >> 30)) + i;
}

void MTRand::reload() {
  uint32* p = m_uintState;
  // 227 words take their partner p[M] from ahead, the next 396 take it from the regenerated start
  // via p[M-N], and the last wraps to m_uintState[0] instead of p[1].
  for (int i = N - M; i--; ++p) *p = twist(p[M], p[0], p[1]);
  for (int i = M; --i; ++p) *p = twist(p[M - N], p[0], p[1]);
  *p = twist(p[M - N], p[0], m_uintState[0]);
  m_intLeft = N;
  m_uintNext = m_uintState;
}

MTRand::uint32 MTRand::randInt() {
  if (m_intLeft == 0) reload();
  --m_intLeft;
  uint32 s = *m_uintNext++;
  s ^= s >> 11;
  s ^= (s << 7) & 0x9d2c5680u;
  s ^= (s << 15) & 0xefc60000u;
  return s ^ (s >> 18);
}

MTRand::uint32 MTRand::randIntExc(const uint32& n) {
  // For n = 10, used is 9 and mask 15, so draws of 10 to 15 are redrawn; n = 1 always gives 0.
  const uint32 used = n - 1;  // n = 0 wraps to all ones
  uint32 mask = used;
  mask |= mask >> 1;
  mask |= mask >> 2;
  mask |= mask >> 4;
  mask |= mask >> 8;
  mask |= mask >> 16;
  uint32 value;
  do {
    value = randInt() & mask;
  } while (value > used);
  return value;
}

void MTRand::seed(uint32 s) {
  initialize(s);
  reload();
}

void MTRand::seed(const uint32* words, uint32 count) {
  static const uint32 kNoKey = 0;
  if (words == nullptr || count == 0) {
    words = &kNoKey;
    count = 1;
  }
  initialize(19650218u);
  uint32 i = 1;
  uint32 j = 0;
  for (uint32 k = count > N ? count : uint32(N); k; --k) {
    m_uintState[i] = (m_uintState[i] ^ ((m_uintState[i - 1] ^ (m_uintState[i - 1] >> 30)) * 1664525u)) +
                     words[j] + j;
    ++i;
    ++j;
    if (i >= N) {
      m_uintState[0] = m_uintState[N - 1];
      i = 1;
    }
    if (j >= count) j = 0;
  }
  for (uint32 k = N - 1; k; --k) {
    m_uintState[i] = (m_uintState[i] ^ ((m_uintState[i - 1] ^ (m_uintState[i - 1] >> 30)) * 1566083941u)) - i;
    ++i;
    if (i >= N) {
      m_uintState[0] = m_uintState[N - 1];
      i = 1;
    }
  }
  m_uintState[0] = 0x80000000u;  // the top bit alone: the state is never all zero
  reload();
}

void MTRand::seed() {
  uint32 words[N];
  if (ReadSystemRandomWords(words, N)) {
    seed(words, N);
    return;
  }
  seed(hash(std::time(nullptr), std::clock()));
}

MTRand::uint32 MTRand::hash(std::time_t t, std::clock_t c) {
  const uint32 h1 = FoldBytes(t);
  const uint32 h2 = FoldBytes(c);
  return (h1 + m_uintHashCounter++) ^ h2;
}
