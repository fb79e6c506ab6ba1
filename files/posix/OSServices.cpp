// The POSIX bodies of the operating-system services.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "files/OSServices.h"
#include "files/posix/OSServicesPosix.h"

extern char** environ;

namespace {

OSEventPump m_fnEventPump = nullptr;
OSKeyboardReader m_fnKeyboardReader = nullptr;
OSURLOpener m_fnURLOpener = nullptr;

// The desktop's opener of web addresses, files and folders.
char const kURLOpener[] = "xdg-open";

// The full path of an executable program: the name itself when it holds a "/",
// else the first match in the folders of PATH. Empty when there is none.
std::string ResolveProgram(char const* program) {
  auto isExecutable = [](std::string const& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
  };
  if (std::strchr(program, '/') != nullptr) return isExecutable(program) ? program : std::string();
  char const* search = std::getenv("PATH");
  std::string const folders = search != nullptr ? search : "/usr/local/bin:/usr/bin:/bin";
  std::string::size_type from = 0;
  while (from <= folders.size()) {
    std::string::size_type to = folders.find(':', from);
    if (to == std::string::npos) to = folders.size();
    // An empty entry would mean the current folder, which is never searched.
    if (to > from) {
      std::string const candidate = folders.substr(from, to - from) + "/" + program;
      if (isExecutable(candidate)) return candidate;
    }
    from = to + 1;
  }
  return std::string();
}

// Reads a decimal number at *text and moves past it; false when none is there.
bool TakeNumber(char const** text, int* number) {
  char const* at = *text;
  if (*at < '0' || *at > '9') return false;
  long value = 0;
  for (; *at >= '0' && *at <= '9'; ++at)
    if (value < INT_MAX) value = value * 10 + (*at - '0');
  *number = value > INT_MAX ? INT_MAX : static_cast<int>(value);
  *text = at;
  return true;
}

}  // namespace

AnsiString FormatUnameVersion(char const* sysname, char const* release, char const* machine,
                              int* major, int* minor, int* patch) {
  int numbers[3] = {0, 0, 0};
  char const* at = release != nullptr ? release : "";
  for (int i = 0; i < 3 && TakeNumber(&at, &numbers[i]); ++i) {
    if (*at != '.') break;
    ++at;
  }
  if (major != nullptr) *major = numbers[0];
  if (minor != nullptr) *minor = numbers[1];
  if (patch != nullptr) *patch = numbers[2];
  AnsiString text(sysname);
  text += AnsiString(" ") + AnsiString(numbers[0]) + AnsiString(".") + AnsiString(numbers[1]) +
          AnsiString(".") + AnsiString(numbers[2]);
  if (machine != nullptr && *machine != '\0') text += AnsiString(" (") + AnsiString(machine) + AnsiString(")");
  return text;
}

bool LaunchDetached(char const* program, char const* argument) {
  if (program == nullptr || *program == '\0' || argument == nullptr) return false;
  std::string const path = ResolveProgram(program);
  if (path.empty()) return false;
  char* const argv[] = {const_cast<char*>(program), const_cast<char*>(argument), nullptr};

  // The started program reports a failed exec through this pipe; a successful
  // exec closes it unwritten.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return false;
  pid_t const child = fork();
  if (child < 0) {
    close(report[0]);
    close(report[1]);
    return false;
  }
  if (child == 0) {
    // The caller may have other threads: only async-signal-safe calls from here.
    // The grandchild runs the program and is adopted by init when this child
    // exits at once, so the caller has no child left to reap.
    close(report[0]);
    pid_t const grandchild = fork();
    if (grandchild == 0) {
      setsid();
      sigset_t none;
      sigemptyset(&none);
      sigprocmask(SIG_SETMASK, &none, nullptr);
      int const input = open("/dev/null", O_RDONLY);
      if (input >= 0 && input != STDIN_FILENO) {
        dup2(input, STDIN_FILENO);
        close(input);
      }
      execve(path.c_str(), argv, environ);
      int const error = errno;
      ssize_t const written = write(report[1], &error, sizeof error);
      (void)written;
      _exit(127);
    }
    if (grandchild < 0) {
      int const error = errno;
      ssize_t const written = write(report[1], &error, sizeof error);
      (void)written;
    }
    _exit(0);
  }

  close(report[1]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got;
  do {
    got = read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  close(report[0]);
  return got == 0;
}

void OSX_ProcessMessages(EventTypeSpec const* filter, double seconds) {
  // Without a window system no event can be pending: return at once.
  if (m_fnEventPump != nullptr) m_fnEventPump(filter, seconds);
}

AnsiString GetMacOSVersion(int* major, int* minor, int* patch) {
  if (major != nullptr) *major = 0;
  if (minor != nullptr) *minor = 0;
  if (patch != nullptr) *patch = 0;
  struct utsname names;
  if (uname(&names) != 0) return AnsiString();
  return FormatUnameVersion(names.sysname, names.release, names.machine, major, minor, patch);
}

bool SendURLToBrowser(UniString url) {
  AnsiString const address = url.GetAnsiString(-1);
  // Nothing to open; and an address beginning with "-" would be read as an option.
  if (address.Length() == 0 || address.c_str()[0] == '-') return false;
  if (m_fnURLOpener != nullptr) return m_fnURLOpener(address.c_str());
  return LaunchDetached(kURLOpener, address.c_str());
}

void GetKeys(KeyMap keys) {
  if (keys == nullptr) return;
  std::memset(keys, 0, sizeof(KeyMap));
  if (m_fnKeyboardReader != nullptr) m_fnKeyboardReader(keys);
}

OSEventPump SetOSEventPump(OSEventPump pump) {
  OSEventPump const previous = m_fnEventPump;
  m_fnEventPump = pump;
  return previous;
}

OSKeyboardReader SetOSKeyboardReader(OSKeyboardReader reader) {
  OSKeyboardReader const previous = m_fnKeyboardReader;
  m_fnKeyboardReader = reader;
  return previous;
}

OSURLOpener SetOSURLOpener(OSURLOpener opener) {
  OSURLOpener const previous = m_fnURLOpener;
  m_fnURLOpener = opener;
  return previous;
}
