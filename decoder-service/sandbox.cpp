#include "decoder-service/sandbox.h"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <memory>

#include "decoder-service/sanitizer_runtime.h"

namespace orvane::decoder_service {
namespace {

struct Limit {
  int resource;
  rlim_t value;
};

constexpr Limit kLimits[] = {
    {RLIMIT_NOFILE, 32},  // the control socket, a few connections and the standard streams
    {RLIMIT_CORE, 0},
    {RLIMIT_MEMLOCK, 0},
#if !ORVANE_SANITIZER_RUNTIME
    // The sanitizers reserve terabytes of shadow memory and may write reports to a file.
    {RLIMIT_AS, rlim_t{1} << 30},
    {RLIMIT_FSIZE, 0},
#endif
};

// Plain allow-list: the socket I/O, memory, threads, time and exit that serving needs.
constexpr int kAllowed[] = {
    SCMP_SYS(read),
    SCMP_SYS(write),
    SCMP_SYS(recvfrom),
    SCMP_SYS(recvmsg),
    SCMP_SYS(sendto),
    SCMP_SYS(sendmsg),
    SCMP_SYS(close),
    SCMP_SYS(munmap),
    SCMP_SYS(madvise),
    SCMP_SYS(mremap),
    SCMP_SYS(brk),
    SCMP_SYS(futex),
    SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(sched_yield),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep),
    SCMP_SYS(restart_syscall),
    SCMP_SYS(gettid),
    SCMP_SYS(getpid),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
#if ORVANE_SANITIZER_RUNTIME
    // Thread set-up of the sanitizer runtime and printing a report (/proc/self/maps, isatty).
    SCMP_SYS(pipe2),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(open),
    SCMP_SYS(openat),
    SCMP_SYS(readlink),
    SCMP_SYS(ioctl),
    SCMP_SYS(tgkill),
#endif
};

std::expected<void, std::string> apply_limits() {
  for (const Limit& limit : kLimits) {
    const rlimit value{limit.value, limit.value};
    if (setrlimit(limit.resource, &value) != 0) return std::unexpected("setrlimit failed");
  }
  return {};
}

std::expected<void, std::string> load_filter() {
  std::unique_ptr<void, decltype(&seccomp_release)> filter(seccomp_init(SCMP_ACT_KILL_PROCESS),
                                                           &seccomp_release);
  if (!filter) return std::unexpected("seccomp_init failed");
  int failed = 0;
  for (int call : kAllowed) failed |= seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, call, 0);
  // Memory may be mapped or changed, never made executable.
  for (int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)}) {
    failed |= seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, call, 1,
                               SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
  }
  // Threads only, never a new process. clone3 hides its flags from the filter, so it answers
  // ENOSYS and the C library falls back to clone.
  failed |= seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                             SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
  failed |= seccomp_rule_add(filter.get(), SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0);
  if (failed != 0) return std::unexpected("seccomp rule failed");
  if (seccomp_load(filter.get()) != 0) return std::unexpected("seccomp_load failed");
  return {};
}

}  // namespace

std::expected<void, std::string> enter_sandbox() {
  // One malloc arena: a thread arena that shrinks makes the C library read
  // /proc/sys/vm/overcommit_memory, which the filter kills. (Sanitizer allocators ignore it.)
  mallopt(M_ARENA_MAX, 1);
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return std::unexpected("no_new_privs failed");
  if (auto limited = apply_limits(); !limited) return limited;
  return load_filter();
}

}  // namespace orvane::decoder_service
