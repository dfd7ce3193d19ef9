#include "decoder-service/sandbox.h"

#include <fcntl.h>
#include <malloc.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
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

// Plain allow-list: what serving needs and nothing more. The decoder reads and writes its
// connections with recv and send (recvfrom and sendto) and receives them with recvmsg; it has
// no use for read or write, which would reach the standard streams. Memory comes from brk and
// mmap (below); threads need futex, their robust list, rseq, a signal mask and a stack that
// madvise and munmap give back. restart_syscall resumes a timed wait after a stop.
constexpr int kAllowed[] = {
    SCMP_SYS(recvfrom),
    SCMP_SYS(recvmsg),
    SCMP_SYS(sendto),
    SCMP_SYS(close),
    SCMP_SYS(munmap),
    SCMP_SYS(madvise),
    SCMP_SYS(brk),
    SCMP_SYS(futex),
    SCMP_SYS(set_robust_list),
    SCMP_SYS(rseq),
    SCMP_SYS(rt_sigprocmask),
    SCMP_SYS(clock_gettime),
    SCMP_SYS(restart_syscall),
    SCMP_SYS(exit),
    SCMP_SYS(exit_group),
#if ORVANE_SANITIZER_RUNTIME
    // The sanitizer runtime: thread set-up, its signal handlers, reading /proc/self/maps and
    // writing a report (to a log_path file: the decoder's standard streams are /dev/null).
    SCMP_SYS(read),
    SCMP_SYS(write),
    SCMP_SYS(mremap),
    SCMP_SYS(pipe2),
    SCMP_SYS(sigaltstack),
    SCMP_SYS(rt_sigaction),
    SCMP_SYS(rt_sigreturn),
    SCMP_SYS(sched_getaffinity),
    SCMP_SYS(sched_yield),
    SCMP_SYS(open),
    SCMP_SYS(openat),
    SCMP_SYS(readlink),
    SCMP_SYS(ioctl),
    SCMP_SYS(gettid),
    SCMP_SYS(getpid),
    SCMP_SYS(tgkill),
    SCMP_SYS(nanosleep),
    SCMP_SYS(clock_nanosleep),
#endif
};

// The largest buffer a decode allocates is the request's PNG (at most 2,000,000 bytes).
constexpr int kKeptAllocation = 4 << 20;

// Namespace flags: a thread never gets namespaces of its own.
constexpr std::uint64_t kNamespaceFlags = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS |
                                          CLONE_NEWIPC | CLONE_NEWUSER | CLONE_NEWPID |
                                          CLONE_NEWNET;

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
  // The C library installs handlers for its own two signals, the first real-time ones, when
  // it starts the first thread; no other signal gets a handler.
  for (int signal : {__SIGRTMIN, __SIGRTMIN + 1}) {
    failed |= seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(rt_sigaction), 1,
                               scmp_arg_cmp{.arg = 0,
                                            .op = SCMP_CMP_EQ,
                                            .datum_a = static_cast<scmp_datum_t>(signal),
                                            .datum_b = 0});
  }
  // Threads only, never a new process nor a namespace: one connection is served while another
  // decodes, and the watchdog must run beside a hung decode. clone3 hides its flags from the
  // filter, so it answers ENOSYS and the C library falls back to clone.
  failed |=
      seccomp_rule_add(filter.get(), SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                       SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD | kNamespaceFlags, CLONE_THREAD));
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
  // Every decode's buffers (a few megabytes at most) stay in the heap once freed: given back
  // and mapped again, each decode paid for a megabyte or more of fresh zeroed pages.
  mallopt(M_MMAP_THRESHOLD, kKeptAllocation);
  mallopt(M_TRIM_THRESHOLD, 2 * kKeptAllocation);
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return std::unexpected("no_new_privs failed");
  if (auto limited = apply_limits(); !limited) return limited;
  return load_filter();
}

}  // namespace orvane::decoder_service
