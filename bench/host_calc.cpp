// The file-model calculations of the plug-in on a large file: 200 tables of
// 50 fields, one layout each.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "host/CalcEngine.h"
#include "host/Fixtures.h"
#include "host/OpenFiles.h"

using namespace zqvhost;

namespace {

// The plug-in's occurrence-and-field-hash calculation, "<PM>" already replaced
// by the value separator.
std::string OccurrencesAndHashes() {
  // Gives the table count, names and IDs, then an Evaluate of one Let per table: Substitute turns
  // each separator between table names into the end of one Let and the start of the next, so every
  // table yields its field count and the name, ID and type of its first, middle and last field.
  std::string calc =
      R"calc(Let(TN=TableNames(Get(FileName));ValueCount(TN)&<PM>&TN&<PM>&TableIDs(Get(FileName))&<PM>&Evaluate("Let([LTN=\""&Substitute(TN;"<PM>";"\";FN=FieldNames(Get(FileName);LTN);FC=ValueCount(FN);FID=FieldIDs(Get(FileName);LTN);FFN=Substitute(LeftValues(FN;1);\"\<PM>\";\"\");MFN=Substitute(MiddleValues(FN;FC/2;1);\"\<PM>\";\"\");LFN=Substitute(RightValues(FN;1);\"\<PM>\";\"\");FFID=Substitute(LeftValues(FID;1);\"\<PM>\";\"\");MFID=Substitute(MiddleValues(FID;FC/2;1);\"\<PM>\";\"\");LFID=Substitute(RightValues(FID;1);\"\<PM>\";\"\");FFT=FieldType(Get(FileName);LTN&\"::\"&FFN);MFT=FieldType(Get(FileName);LTN&\"::\"&MFN);LFT=FieldType(Get(FileName);LTN&\"::\"&LFN)];FC&FFN&FFID&FFT&MFN&MFID&MFT&LFN&LFID&LFT)&\"\<PM>\"&Let([LTN=\"")&"\";FN=FieldNames(Get(FileName);LTN);FC=ValueCount(FN);FID=FieldIDs(Get(FileName);LTN);FFN=Substitute(LeftValues(FN;1);\"\<PM>\";\"\");MFN=Substitute(MiddleValues(FN;FC/2;1);\"\<PM>\";\"\");LFN=Substitute(RightValues(FN;1);\"\<PM>\";\"\");FFID=Substitute(LeftValues(FID;1);\"\<PM>\";\"\");MFID=Substitute(MiddleValues(FID;FC/2;1);\"\<PM>\";\"\");LFID=Substitute(RightValues(FID;1);\"\<PM>\";\"\");FFT=FieldType(Get(FileName);LTN&\"::\"&FFN);MFT=FieldType(Get(FileName);LTN&\"::\"&MFN);LFT=FieldType(Get(FileName);LTN&\"::\"&LFN)];FC&FFN&FFID&FFT&MFN&MFID&MFT&LFN&LFID&LFT)")))calc";
  // The search goes on from the replaced spot; the two bytes put in cannot form "<PM>" again, and
  // a backslash before a tag stays in front of its replacement.
  for (size_t pos = 0; (pos = calc.find("<PM>", pos)) != std::string::npos;) calc.replace(pos, 4, "\xC2\xB6");
  return calc;
}

// Builds the 200-table, 50-field file once in a fresh folder under TMPDIR (or /tmp) and aborts the
// program on any failure, so no benchmark runs without it.
struct stcWideFile {
  stcWideFile() {
    char folder[] = "/tmp/zqv_bench_XXXXXX";
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zqv_bench_XXXXXX";
    std::snprintf(folder, sizeof folder, "%s", "");
    std::string made = pattern;
    // mkdtemp fills in the XXXXXX inside the string's own buffer.
    if (!::mkdtemp(&made[0])) std::abort();
    dir = made;
    std::unique_ptr<clsDatabaseFile> file;
    if (!CreateWideFixture(dir + "/Wide.zqvdb", 200, 50, &file).empty()) std::abort();
    if (!files.Adopt(std::move(file)).empty()) std::abort();
    // Gives the settings and the context that CalcEvaluate reads; it needs the file adopted first.
    if (files.FrontContext(&settings, &context) != 0) std::abort();
  }
  ~stcWideFile() {
    files.CloseAll();
    std::string rm = "rm -rf '" + dir + "'";
    if (std::system(rm.c_str()) != 0) {
    }
  }
  std::string dir;
  clsOpenFiles files;
  // Declared after files, so files is already constructed when settings takes it.
  clsOpenFileSettings settings{files};
  stcCalcContext context;
};

// Built at the first call, before the timed loop, and removed at program exit.
stcWideFile& Wide() {
  static stcWideFile wide;
  return wide;
}

void BM_OccurrencesAndHashes(benchmark::State& state) {
  stcWideFile& wide = Wide();
  const std::string calc = OccurrencesAndHashes();
  for (auto _ : state) {
    // A fresh result each round, so no earlier answer's storage is reused.
    clsHostValue result;
    int error = CalcEvaluate(calc, wide.context, &result);
    if (error != 0) state.SkipWithError(("evaluation failed: " + std::to_string(error)).c_str());
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_OccurrencesAndHashes)->Unit(benchmark::kMillisecond);

}  // namespace
