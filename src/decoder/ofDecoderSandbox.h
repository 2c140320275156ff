// The decoder process's confinement: resource limits and a system-call
// allowlist, entered once its libraries are loaded and before it reads the
// first request. Also used by the tests, which enter it in a child process
// and try what it must refuse.
#pragma once
#include <cstdint>

/// The decoder's address space: the budget of one load (ofMaxDecodedBytes)
/// with room for its libraries, stacks and the allocator's slack.
constexpr uint64_t ofDecoderAddressSpace = (uint64_t(1) << 30) + (uint64_t(768) << 20);

/// Seconds of processor time a decoder may spend from its confinement on:
/// one picture's header and pixels (a decoder serves one picture).
constexpr int ofDecoderCpuSeconds = 60;

/// The most descriptors a decoder holds at once: its streams and socket,
/// the file and the memory of one picture, and its libraries' few.
constexpr int ofDecoderDescriptors = 16;

/// Sets hard limits it cannot raise again (cannot: the filter keeps it from
/// asking): the address space to `addressSpace` bytes (not in a build with
/// AddressSanitizer, whose shadow memory alone is far larger), its
/// processor time, its descriptors, no file written and no core; forbids
/// new privileges; gives up every capability (root's too) and empties the
/// bounding set where it may; and installs the filter: reading, writing and seeking
/// descriptors it already has, fstat of one, fcntl for its flags only,
/// memory without execution, the messages of its socket, waiting on it, its
/// clock; any other call (open, stat of a path, exec, socket, connect,
/// ptrace, kill of another process, memfd_create, ftruncate, setrlimit, ...)
/// fails with EPERM. False, with nothing promised, when a step fails; the
/// process should then exit.
bool ofEnterDecoderSandbox(uint64_t addressSpace = ofDecoderAddressSpace);
