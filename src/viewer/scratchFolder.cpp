// The viewer's private scratch folder.
#include "scratchFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ofAtomicFile.h"

scratchFolder::~scratchFolder() {
    if (folder.empty()) return;
    // Only what is in it, one level: it holds files of ours alone.
    if (DIR* dir = opendir(folder.c_str())) {
        std::vector<std::string> names;
        while (const dirent* entry = readdir(dir))
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) names.push_back(entry->d_name);
        closedir(dir);
        for (const std::string& name : names) unlink((folder + "/" + name).c_str());
    }
    rmdir(folder.c_str());
}

const std::string& scratchFolder::path() {
    if (!folder.empty()) return folder;
    struct stat info;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const bool usable = runtime && runtime[0] == '/' && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) &&
                        info.st_uid == getuid();
    std::string pattern = std::string(usable ? runtime : "/tmp") + "/quorvane-XXXXXX";
    // mkdtemp makes it readable and writable by its owner only.
    if (mkdtemp(pattern.data())) folder = pattern;
    return folder;
}

std::string scratchFolder::newFile(const std::string& stem, const std::string& ending) {
    if (path().empty()) return "";
    return folder + "/" + stem + "-" + std::to_string(++made) + ending;
}

std::string scratchFolder::write(const std::string& stem, const std::string& ending, const std::string& bytes,
                                 std::string& error) {
    error.clear();
    const std::string file = newFile(stem, ending);
    if (file.empty()) {
        error = std::string("no private folder can be made: ") + std::strerror(errno);
        return "";
    }
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = std::string("cannot write ") + file + ": " + std::strerror(errno);
        return "";
    }
    const bool written = ofWriteAll(fd, bytes.data(), bytes.size(), error);
    if (close(fd) != 0 && written) error = std::string("cannot write ") + file + ": " + std::strerror(errno);
    if (!written || !error.empty()) {
        unlink(file.c_str());
        return "";
    }
    return file;
}
