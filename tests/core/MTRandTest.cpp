/*
 * Checks that MTRand matches std::mt19937 for single-word seeds and gives fixed outputs for an
 * array seed. It also checks that an empty key behaves like a one-word zero key. randIntExc is
 * compared draw by draw with a second MTRand of the same seed, which shows that it masks each raw
 * draw and draws again until the value falls below n. Unseeded generators must produce different
 * streams.
 */
#include "core/MTRand.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

TEST(MTRand, SingleSeedGivesTheReferenceSequence) {
  for (MTRand::uint32 s : {5489u, 0u, 1u, 4357u, 0xFFFFFFFFu}) {
    // A fresh generator for each seed, so no state carries over from the previous seed.
    MTRand generator;
    generator.seed(s);
    std::mt19937 reference(s);
    for (int i = 0; i < 2000; ++i)  // past several regenerations of the state
      ASSERT_EQ(generator.randInt(), reference()) << "seed " << s << " output " << i;
  }
  MTRand generator;
  generator.seed(5489u);
  EXPECT_EQ(generator.randInt(), 3499211612u);
}

TEST(MTRand, ArraySeedGivesTheReferenceSequence) {
  const MTRand::uint32 key[] = {0x123, 0x234, 0x345, 0x456};
  MTRand generator;
  generator.seed(key, 4);
  for (MTRand::uint32 expected : {1067595299u, 955945823u, 477289528u, 4107218783u, 4228976476u})
    EXPECT_EQ(generator.randInt(), expected);
}

TEST(MTRand, NoKeyWordsIsSafe) {
  MTRand a, b;
  const MTRand::uint32 zero = 0;
  a.seed(nullptr, 0);
  // A null key of length 0 must seed exactly like the single word 0.
  b.seed(&zero, 1);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(a.randInt(), b.randInt());
}

TEST(MTRand, RandIntExcStaysInBoundsAndReachesEveryValue) {
  MTRand generator;
  generator.seed(42u);
  // The values mix powers of two, non-powers and one value above 2^31. For n up to 16, 4000 draws
  // must reach every value from 0 to n-1.
  for (MTRand::uint32 n : {1u, 2u, 6u, 7u, 16u, 1000u, 0x80000001u}) {
    std::set<MTRand::uint32> seen;
    for (int i = 0; i < 4000; ++i) {
      const MTRand::uint32 value = generator.randIntExc(n);
      ASSERT_LT(value, n) << "n = " << n;
      if (n <= 16) seen.insert(value);
    }
    if (n <= 16) {
      EXPECT_EQ(seen.size(), n) << "n = " << n;
    }
  }
}

TEST(MTRand, RandIntExcMasksAndRedraws) {
  // n = 6 uses the mask 7 and draws again on 6 and 7; n = 1 answers 0 after
  // one draw; n = 0 answers full 32-bit values.
  MTRand generator, reference;
  generator.seed(7u);
  reference.seed(7u);
  for (int i = 0; i < 200; ++i) {
    MTRand::uint32 expected;
    do expected = reference.randInt() & 7u;
    while (expected > 5u);
    ASSERT_EQ(generator.randIntExc(6), expected);
  }
  EXPECT_EQ(generator.randIntExc(1), 0u);
  // The reference skips one draw to match the single draw that randIntExc(1) consumed, which keeps
  // the two streams aligned for the n = 0 check.
  reference.randInt();
  EXPECT_EQ(generator.randIntExc(0), reference.randInt());
}

TEST(MTRand, UnseededGeneratorsDiffer) {
  MTRand a, b;
  bool differ = false;
  // The loop stops at the first difference, and four draws are allowed before the test fails.
  for (int i = 0; i < 4 && !differ; ++i) differ = a.randInt() != b.randInt();
  EXPECT_TRUE(differ);
  // The fallback seed: two hashes of the same moment differ by the counter.
  EXPECT_NE(MTRand::hash(1000, 5), MTRand::hash(1000, 5));
}
