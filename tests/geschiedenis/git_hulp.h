#pragma once
// git's own command in a test, as an operator runs it by hand: started without a
// shell, arguments one by one, its output read, the child reaped.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace testhulp {

struct GitUit {
  int status = -1;
  std::string uit;  // standard output and standard error together
};

inline GitUit git(const std::filesystem::path& map, const std::vector<std::string>& args) {
  std::vector<std::string> alles{"git", "-c", "safe.directory=*", "-c", "user.name=Beheerder", "-c",
                                 "user.email=beheerder@example.org", "-C", map.string()};
  alles.insert(alles.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : alles) argv.push_back(a.data());
  argv.push_back(nullptr);
  int p[2];
  if (::pipe(p) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork");
  if (pid == 0) {
    ::dup2(p[1], 1);
    ::dup2(p[1], 2);
    ::close(p[0]);
    ::close(p[1]);
    ::execvp("git", argv.data());
    ::_exit(127);
  }
  ::close(p[1]);
  GitUit r;
  char buf[4096];
  for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) r.uit.append(buf, static_cast<size_t>(n));
  ::close(p[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// Output of a git command that must succeed, without the trailing newline.
inline std::string git_ok(const std::filesystem::path& map, const std::vector<std::string>& args) {
  GitUit r = git(map, args);
  if (r.status != 0) throw std::runtime_error("git failed: " + r.uit);
  while (!r.uit.empty() && r.uit.back() == '\n') r.uit.pop_back();
  return r.uit;
}

}  // namespace testhulp
