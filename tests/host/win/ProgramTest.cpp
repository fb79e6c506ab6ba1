// zqvhost.exe itself, started as a process: it finds the plug-in DLL beside
// itself, and its wide-character entry point hands every argument on as UTF-8.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestEnv.h"

namespace fs = std::filesystem;

namespace {

// The folder of this program, where the build puts zqvhost.exe and the DLLs.
fs::path ProgramFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(path).parent_path();
}

std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  for (wchar_t c : argument) {
    if (c == L'"') quoted += L'\\';
    quoted += c;
  }
  return quoted + L"\"";
}

struct stcRun {
  DWORD code = 0;
  std::string output;  // standard output and error, as bytes, lines ending in LF
};

// Runs zqvhost.exe with the arguments, hands it the input and collects what it
// writes.
stcRun RunZqvhost(const std::vector<std::wstring>& args, const std::string& input) {
  stcRun run;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead = nullptr, outWrite = nullptr, inRead = nullptr, inWrite = nullptr;
  EXPECT_TRUE(CreatePipe(&outRead, &outWrite, &inherit, 0));
  EXPECT_TRUE(CreatePipe(&inRead, &inWrite, &inherit, 0));
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);

  std::wstring command = Quoted((ProgramFolder() / L"zqvhost.exe").wstring());
  for (const std::wstring& arg : args) command += L" " + Quoted(arg);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = inRead;
  startup.hStdOutput = outWrite;
  startup.hStdError = outWrite;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, &command[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                     nullptr, &startup, &process);
  CloseHandle(inRead);
  CloseHandle(outWrite);
  EXPECT_TRUE(started) << GetLastError();
  if (started) {
    DWORD written = 0;
    if (!input.empty()) WriteFile(inWrite, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
    CloseHandle(inWrite);
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(outRead, buffer, sizeof buffer, &read, nullptr) && read > 0) run.output.append(buffer, read);
    // Text goes out with the platform's line ends.
    for (std::size_t at = run.output.find("\r\n"); at != std::string::npos; at = run.output.find("\r\n", at))
      run.output.erase(at, 1);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  } else {
    CloseHandle(inWrite);
  }
  CloseHandle(outRead);
  return run;
}

}  // namespace

TEST(ZqvhostProgram, ListsTheFunctionsOfTheFixtureDllBesideIt) {
  const stcRun run = RunZqvhost({L"plugin", L"ZQV_Fixture.dll", L"--list"}, "");
  EXPECT_EQ(run.code, 0u) << run.output;
  EXPECT_NE(run.output.find("Init: 52"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Functions (9):"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Shutdown"), std::string::npos) << run.output;
}

TEST(ZqvhostProgram, ConsoleTakesANonAsciiPath) {
  // "Prüfung ≠ 東京": one character of the code page, two outside it.
  const fs::path file = fs::u8path(zqvtest::MakeTempDir("program")) / fs::u8path("Pr\xC3\xBC" "fung \xE2\x89\xA0 \xE6\x9D\xB1\xE4\xBA\xAC.zqvdb");
  const stcRun run = RunZqvhost({L"console", file.wstring(), L"--create", L"portal", L"--plugin", L"ZQV_Fixture.dll"},
                                "Get(FileName)\nFixture_Add(2; 3)\n.quit\n");
  EXPECT_EQ(run.code, 0u) << run.output;
  EXPECT_EQ(run.output,
            "File \"Pr\xC3\xBC" "fung \xE2\x89\xA0 \xE6\x9D\xB1\xE4\xBA\xAC\" is open; type .help for the commands.\n"
            "Note: the calculations of \"Pr\xC3\xBC" "fung \xE2\x89\xA0 \xE6\x9D\xB1\xE4\xBA\xAC\" call ZQVAudit_Record, "
            "which the loaded plug-in does not register.\n"
            "Pr\xC3\xBC" "fung \xE2\x89\xA0 \xE6\x9D\xB1\xE4\xBA\xAC\n"
            "5\n");
  EXPECT_TRUE(fs::exists(file));
}
