// Resource limits and the seccomp allowlist of the decoder process.
#include "ofDecoderSandbox.h"

#include <fcntl.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool addressSanitizer = true;
#else
constexpr bool addressSanitizer = false;
#endif
#else
constexpr bool addressSanitizer = false;
#endif

bool setLimit(int resource, rlim_t soft, rlim_t hard) {
    const struct rlimit limit = {soft, hard};
    return setrlimit(resource, &limit) == 0;
}

// Calls allowed whatever their arguments: they act on the process's own
// memory, its own descriptors or its own signals, and take no path.
const int plainCalls[] = {
    // descriptors it holds: the file handed over, the socket, the memfd
    SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(lseek),
    SCMP_SYS(fstat), SCMP_SYS(close), SCMP_SYS(fcntl), SCMP_SYS(ftruncate), SCMP_SYS(recvmsg), SCMP_SYS(sendmsg),
    SCMP_SYS(memfd_create),
    // memory
    SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise),
    // threads' and signals' housekeeping, time, and the end
    SCMP_SYS(futex), SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction), SCMP_SYS(sigaltstack),
    SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getrusage), SCMP_SYS(clock_gettime), SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep), SCMP_SYS(sched_yield), SCMP_SYS(getrandom), SCMP_SYS(restart_syscall), SCMP_SYS(exit),
    SCMP_SYS(exit_group),
};

bool allow(scmp_filter_ctx filter, int call) { return seccomp_rule_add(filter, SCMP_ACT_ALLOW, call, 0) == 0; }

// Argument `index` compared by `op` with `value` (under `mask` for a masked
// comparison).
scmp_arg_cmp argument(unsigned index, scmp_compare op, scmp_datum_t value, scmp_datum_t masked = 0) {
    scmp_arg_cmp compare = {};
    compare.arg = index;
    compare.op = op;
    compare.datum_a = value;
    compare.datum_b = masked;
    return compare;
}

// No bit of `bits` set in argument `index`.
scmp_arg_cmp without(unsigned index, scmp_datum_t bits) { return argument(index, SCMP_CMP_MASKED_EQ, bits, 0); }

bool installFilter() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!filter) return false;
    bool ok = true;
    for (int call : plainCalls) ok = ok && allow(filter, call);
    // New memory, or memory made accessible, but never executable: no code
    // of an attacker's can be made to run from a picture's bytes.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mmap), 1,
                                without(2, PROT_EXEC)) == 0;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(mprotect), 1,
                                without(2, PROT_EXEC)) == 0;
    // fstat of a descriptor goes through newfstatat with an empty path; a
    // named path would tell of other files.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(newfstatat), 1,
                                argument(3, SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)) == 0;
    // Its own CPU limit, raised for each request; nothing else of its limits.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(prlimit64), 2, argument(0, SCMP_CMP_EQ, 0),
                                argument(1, SCMP_CMP_EQ, RLIMIT_CPU)) == 0;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(setrlimit), 1,
                                argument(0, SCMP_CMP_EQ, RLIMIT_CPU)) == 0;
    // abort() signals the process itself.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(tgkill), 1, argument(0, SCMP_CMP_EQ, scmp_datum_t(getpid()))) == 0;
    ok = ok && seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 1) == 0;
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

}  // namespace

bool ofEnterDecoderSandbox(uint64_t addressSpace) {
    if (!setLimit(RLIMIT_CORE, 0, 0)) return false;
    if (!addressSanitizer && !setLimit(RLIMIT_AS, rlim_t(addressSpace), rlim_t(addressSpace))) return false;
    ofAllowDecoderCpuSeconds();
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    return installFilter();
}

void ofAllowDecoderCpuSeconds(int seconds) {
    struct rusage used = {};
    getrusage(RUSAGE_SELF, &used);
    const rlim_t spent = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1;
    struct rlimit limit = {};
    if (getrlimit(RLIMIT_CPU, &limit) != 0) return;
    const rlim_t wanted = spent + rlim_t(seconds);
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY || wanted < limit.rlim_max ? wanted : limit.rlim_max;
    setrlimit(RLIMIT_CPU, &limit);
}
