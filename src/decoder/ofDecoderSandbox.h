// The decoder process's confinement: resource limits and a system-call
// allowlist, entered once its libraries are loaded and before it reads the
// first request. Also used by the tests, which enter it in a child process
// and try what it must refuse.
#pragma once
#include <cstdint>

/// The decoder's address space: the budget of one load (ofMaxDecodedBytes)
/// with room for its libraries, stacks and the allocator's slack.
constexpr uint64_t ofDecoderAddressSpace = (uint64_t(1) << 30) + (uint64_t(768) << 20);

/// Seconds of processor time one request may take.
constexpr int ofDecoderCpuSecondsPerRequest = 30;

/// Limits the address space to `addressSpace` bytes (not in a build with
/// AddressSanitizer, whose shadow memory alone is far larger), forbids core
/// files and new privileges, and installs the filter: reading, writing and
/// seeking descriptors it already has, memory without execution, the
/// messages of its socket, a sealed memfd, its clock and its own CPU limit;
/// any other call (open, exec, socket, connect, ptrace, kill of another
/// process, ...) fails with EPERM. False, with nothing promised, when a step
/// fails; the process should then exit.
bool ofEnterDecoderSandbox(uint64_t addressSpace = ofDecoderAddressSpace);

/// From now on, `seconds` more of processor time before the kernel ends the
/// process (the soft CPU limit, raised for each request).
void ofAllowDecoderCpuSeconds(int seconds = ofDecoderCpuSecondsPerRequest);
