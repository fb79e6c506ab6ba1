// UTF-8 <-> UniString over 1 MiB of mixed text, beside glibc's iconv (UTF-8 <->
// UTF-16) on the same text in the same program. Throughput is counted in bytes
// of the UTF-8 text.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <memory>
#include <string>
#include <vector>

#include "core/UniString.h"

namespace {

// Mixed text: mostly ASCII words, with Latin, Greek, Cyrillic, CJK and
// characters outside the Basic Multilingual Plane mixed in.
std::string const& MixedText() {
  static const std::string text = [] {
    const char* pieces[] = {"The quick brown fox jumps over the lazy dog. ",
                            "Caf\xC3\xA9 na\xC3\xAFve r\xC3\xA9sum\xC3\xA9 \xC3\xBC" "ber ",
                            "\xCE\xB1\xCE\xB2\xCE\xB3 \xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 ",
                            "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87 ",
                            "emoji \xF0\x9F\x98\x80\xF0\x9F\x8E\x89 ",
                            "Record 12345 changed at 06/01/2024 10:15:00\r"};
    const int weights[] = {6, 2, 1, 1, 1, 3};
    std::string out;
    while (out.size() < (1u << 20))
      for (int i = 0; i < 6; ++i)
        for (int w = 0; w < weights[i]; ++w) out += pieces[i];
    out.resize(1u << 20);
    // Do not end inside a multi-byte character.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0x80)) out.pop_back();
    return out;
  }();
  return text;
}

void BM_Utf8ToUniString(benchmark::State& state) {
  const std::string& text = MixedText();
  for (auto _ : state) {
    UniString s(text.data(), 1, static_cast<int>(text.size()));
    benchmark::DoNotOptimize(s.GetBytes());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

void BM_UniStringToUtf8(benchmark::State& state) {
  const std::string& text = MixedText();
  const UniString s(text.data(), 1, static_cast<int>(text.size()));
  for (auto _ : state) {
    std::unique_ptr<char[]> bytes(s.GetCString(1));
    benchmark::DoNotOptimize(bytes.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

// One iconv conversion of a whole buffer into a buffer allocated per call, as
// the string conversions allocate their result.
size_t IconvConvert(iconv_t cd, char* in, size_t inSize, size_t outCapacity) {
  std::unique_ptr<char[]> out(new char[outCapacity]);
  char* outPtr = out.get();
  size_t outLeft = outCapacity;
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  iconv(cd, &in, &inSize, &outPtr, &outLeft);
  benchmark::DoNotOptimize(out.get());
  return outCapacity - outLeft;
}

void BM_IconvUtf8ToUtf16(benchmark::State& state) {
  std::string text = MixedText();
  iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
  for (auto _ : state) IconvConvert(cd, text.data(), text.size(), 2 * text.size());
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

void BM_IconvUtf16ToUtf8(benchmark::State& state) {
  std::string text = MixedText();
  iconv_t toUtf16 = iconv_open("UTF-16LE", "UTF-8");
  std::vector<char> utf16(2 * text.size());
  const size_t utf16Size = [&] {
    char* in = text.data();
    size_t inLeft = text.size();
    char* out = utf16.data();
    size_t outLeft = utf16.size();
    iconv(toUtf16, &in, &inLeft, &out, &outLeft);
    return utf16.size() - outLeft;
  }();
  iconv_close(toUtf16);
  iconv_t cd = iconv_open("UTF-8", "UTF-16LE");
  for (auto _ : state) IconvConvert(cd, utf16.data(), utf16Size, text.size() + 16);
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size());
}

}  // namespace

BENCHMARK(BM_Utf8ToUniString);
BENCHMARK(BM_IconvUtf8ToUtf16);
BENCHMARK(BM_UniStringToUtf8);
BENCHMARK(BM_IconvUtf16ToUtf8);
