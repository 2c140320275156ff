// Small regular files read without blocking and within a byte limit.
#include "ofRegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

bool ofReadFileHead(const std::string& path, std::size_t maxBytes, std::string& bytes, bool& whole) {
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // One byte past the limit tells a file that ends there from a longer
    // one. The size is only a hint: the file may change while it is read.
    const std::size_t wanted = maxBytes + 1;
    std::string content;
    if (ok) content.reserve(std::size_t(info.st_size) < wanted ? std::size_t(info.st_size) : wanted);
    char chunk[16384];
    while (ok && content.size() < wanted) {
        const std::size_t room = wanted - content.size();
        const ssize_t got = read(fd, chunk, room < sizeof chunk ? room : sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ok = false;
        if (got <= 0) break;
        content.append(chunk, std::size_t(got));
    }
    close(fd);
    if (!ok) return false;
    whole = content.size() <= maxBytes;
    if (!whole) content.resize(maxBytes);
    bytes.swap(content);
    return true;
}

bool ofReadSmallFile(const std::string& path, std::size_t maxBytes, std::string& bytes) {
    std::string content;
    bool whole = false;
    if (!ofReadFileHead(path, maxBytes, content, whole) || !whole) return false;
    bytes.swap(content);
    return true;
}
