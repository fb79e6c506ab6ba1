// A child "zqvhost console FILE --plugin MODULE" with the test build of the
// plug-in, driven line by line: the tests that need a second copy of the host
// (another process, as another user's host would be) or a process to kill.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// One child "zqvhost console FILE --plugin MODULE": lines go to its input,
// its answers come back one per line. Its error output goes to a file.
class XConsoleChild {
 public:
  // `environment`: "NAME=value" settings of the child's own, beside those it
  // inherits.
  XConsoleChild(const std::string& file, const std::string& errorFile,
                const std::vector<std::string>& environment = {}) {
    int input[2], output[2];
    // Close-on-exec: a second child must not hold this one's input open (it
    // would never see the end of its input).
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return;
    const std::vector<std::string> args = {ZQVHOST_PROGRAM, "console", file, "--plugin", ZQV_AUDIT_TEST_MODULE};
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // The environment is made before the fork: the child only execs.
    std::vector<std::string> settings;
    for (char** entry = environ; *entry; ++entry) {
      const std::string setting = *entry;
      bool replaced = false;
      for (const std::string& own : environment)
        replaced = replaced || setting.compare(0, own.find('=') + 1, own, 0, own.find('=') + 1) == 0;
      if (!replaced) settings.push_back(setting);
    }
    settings.insert(settings.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (const std::string& setting : settings) envp.push_back(const_cast<char*>(setting.c_str()));
    envp.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
      dup2(input[0], 0);
      dup2(output[1], 1);
      const int error = open(errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
      if (error >= 0) dup2(error, 2);
      for (int fd : {input[0], input[1], output[0], output[1]}) close(fd);
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    close(input[0]);
    close(output[1]);
    m_in = input[1];
    m_out = output[0];
  }

  ~XConsoleChild() {
    if (m_pid > 0 && !m_waited) {
      kill(m_pid, SIGKILL);
      Wait();
    }
    if (m_in >= 0) close(m_in);
    if (m_out >= 0) close(m_out);
  }

  bool Started() const { return m_pid > 0 && m_in >= 0; }

  // Writes lines; false once the child no longer reads.
  bool Send(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(m_in, text.data() + done, text.size() - done);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }

  // The next answer line; false at the end of the output or after 30 s.
  bool ReadLine(std::string* line) {
    for (;;) {
      const size_t end = m_buffer.find('\n');
      if (end != std::string::npos) {
        *line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 1);
        return true;
      }
      pollfd ready = {m_out, POLLIN, 0};
      if (poll(&ready, 1, 30000) <= 0) return false;
      char chunk[4096];
      const ssize_t n = read(m_out, chunk, sizeof chunk);
      if (n <= 0) return false;
      m_buffer.append(chunk, size_t(n));
    }
  }

  // Sends one line and answers its answer line ("(none)" when there is none).
  std::string Ask(const std::string& line) {
    std::string answer;
    if (!Send(line + "\n") || !ReadLine(&answer)) return "(none)";
    return answer;
  }

  void Kill() { kill(m_pid, SIGKILL); }

  // The exit status as waitpid gives it.
  int Wait() {
    int status = 0;
    if (!m_waited) {
      close(m_in);
      m_in = -1;
      waitpid(m_pid, &status, 0);
      m_status = status;
      m_waited = true;
    }
    return m_status;
  }

 private:
  pid_t m_pid = -1;
  int m_in = -1, m_out = -1;
  bool m_waited = false;
  int m_status = 0;
  std::string m_buffer;
};
