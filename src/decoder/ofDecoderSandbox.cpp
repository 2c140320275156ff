// Resource limits and the seccomp allowlist of the decoder process.
#include "ofDecoderSandbox.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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

// Every capability given up, and the bounding set emptied where the
// process may empty it: a decoder started by root would otherwise keep
// root's, with which locked memory and madvise reach further than any
// other process's. Whether none is left in effect or permitted.
bool dropCapabilities() {
    for (unsigned long capability = 0; prctl(PR_CAPBSET_READ, capability, 0, 0, 0) >= 0; ++capability)
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0 && errno != EPERM) return false;
    // EPERM above: without CAP_SETPCAP the set cannot be emptied, and it
    // only bounds what a program run later may gain (none may be run).
    if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) return false;
    struct __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    struct __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capset, &header, none) != 0) return false;
    struct __user_cap_data_struct left[_LINUX_CAPABILITY_U32S_3] = {};
    if (syscall(SYS_capget, &header, left) != 0) return false;
    for (const auto& word : left)
        if (word.effective || word.permitted || word.inheritable) return false;
    return true;
}

bool setLimit(int resource, rlim_t soft, rlim_t hard) {
    const struct rlimit limit = {soft, hard};
    return setrlimit(resource, &limit) == 0;
}

// Calls allowed whatever their arguments: they act on the process's own
// memory, its own descriptors or its own signals, and take no path.
const int plainCalls[] = {
    // descriptors it holds: the file handed over, the socket, the standard streams
    SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(lseek),
    SCMP_SYS(fstat), SCMP_SYS(close), SCMP_SYS(recvmsg), SCMP_SYS(sendmsg), SCMP_SYS(poll), SCMP_SYS(ppoll),
    // memory
    SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise),
    // threads' and signals' housekeeping, time, and the end
    SCMP_SYS(futex), SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction), SCMP_SYS(sigaltstack),
    SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getrusage), SCMP_SYS(clock_gettime), SCMP_SYS(clock_nanosleep),
    SCMP_SYS(nanosleep), SCMP_SYS(sched_yield), SCMP_SYS(getrandom), SCMP_SYS(restart_syscall), SCMP_SYS(exit),
    SCMP_SYS(exit_group),
    // a thread's own start (its robust futex list, its restartable
    // sequences: the C library gives up a thread it cannot register)
    SCMP_SYS(set_robust_list), SCMP_SYS(rseq),
};

// The fcntl commands allowed: the close-on-exec flag, and the status flags
// read (fdopen checks them).
const int fcntlCommands[] = {F_GETFD, F_SETFD, F_GETFL};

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
    // fcntl only for what the decoder and its libraries do with their own
    // descriptors: never F_SETOWN, F_SETSIG or F_SETFL, with which O_ASYNC
    // on its socket would send any signal to any process.
    for (int command : fcntlCommands)
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(fcntl), 1,
                                    argument(1, SCMP_CMP_EQ, scmp_datum_t(command))) == 0;
    // Threads of its own, and nothing else clone makes: no process (fork),
    // no new namespace. A thread shares the process's memory, descriptors,
    // limits and this filter. clone3 passes its flags in memory, beyond what
    // a filter reads: it is said not to exist, and the C library then
    // falls back on clone.
    const scmp_datum_t thread = CLONE_VM | CLONE_FS | CLONE_FILES | CLONE_SIGHAND | CLONE_THREAD;
    const scmp_datum_t namespaces =
        CLONE_NEWNS | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET | CLONE_NEWIPC | CLONE_NEWUTS | CLONE_NEWCGROUP;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ALLOW, SCMP_SYS(clone), 1,
                                argument(0, SCMP_CMP_MASKED_EQ, thread | namespaces, thread)) == 0;
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    // In a build with the sanitizers only: their check of an object's type
    // first asks whether its memory can be read, by writing it into a pipe
    // of their own, and takes a refusal for a broken object; a thread
    // starting asks its own attributes, its processors among them.
    if (addressSanitizer)
        ok = ok && allow(filter, SCMP_SYS(pipe)) && allow(filter, SCMP_SYS(pipe2)) &&
             allow(filter, SCMP_SYS(sched_getaffinity));
    // No newfstatat: its path is beyond what a filter can read, and any
    // path would tell of other files. fstat below takes the fstat call.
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
    struct rusage used = {};
    if (getrusage(RUSAGE_SELF, &used) != 0) return false;
    const rlim_t cpu = rlim_t(used.ru_utime.tv_sec + used.ru_stime.tv_sec) + 1 + ofDecoderCpuSeconds;
    if (!setLimit(RLIMIT_CPU, cpu, cpu)) return false;
    if (!setLimit(RLIMIT_NOFILE, ofDecoderDescriptors, ofDecoderDescriptors)) return false;
    // No file written at all: the memory it hands back is the program's,
    // written through a mapping, never grown.
    if (!setLimit(RLIMIT_FSIZE, 0, 0)) return false;
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
    if (!dropCapabilities()) return false;
    return installFilter();
}

// fstat of the C library asks newfstatat with an empty path, which the filter
// refuses; this one asks the fstat call, which takes a descriptor only.
// Every caller linked with the sandbox (the decoder, its readers, the
// libraries it loads) finds it first.
extern "C" int fstat(int fd, struct stat* info) noexcept { return int(syscall(SYS_fstat, fd, info)); }
extern "C" int fstat64(int fd, struct stat64* info) noexcept { return int(syscall(SYS_fstat, fd, info)); }
