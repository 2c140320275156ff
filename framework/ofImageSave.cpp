// PNG writing through FreeImage into a temporary file that is renamed over
// the target once it is complete and on disk.
#include "ofImageSave.h"

#include <FreeImage.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

std::string folderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool syncFile(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0;
    return close(fd) == 0 && ok;
}

}  // namespace

bool ofSavePng(const std::string& path, const std::vector<uint8_t>& rgb, int width, int height, std::string& error) {
    if (width <= 0 || height <= 0 || rgb.size() != size_t(width) * size_t(height) * 3) {
        error = "no picture to write";
        return false;
    }
    std::string temporary = folderOf(path) + "/.quorvane-XXXXXX";
    int fd = mkstemp(&temporary[0]);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // mkstemp makes the file private; a picture gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    close(fd);

    FIBITMAP* dib = FreeImage_Allocate(width, height, 24);
    bool written = false;
    if (dib) {
        // FreeImage keeps rows from the bottom and colours in its own order.
        for (int y = 0; y < height; ++y) {
            BYTE* line = FreeImage_GetScanLine(dib, height - 1 - y);
            const uint8_t* source = rgb.data() + size_t(y) * size_t(width) * 3;
            for (int x = 0; x < width; ++x) {
                line[x * 3 + FI_RGBA_RED] = source[x * 3];
                line[x * 3 + FI_RGBA_GREEN] = source[x * 3 + 1];
                line[x * 3 + FI_RGBA_BLUE] = source[x * 3 + 2];
            }
        }
        written = FreeImage_Save(FIF_PNG, dib, temporary.c_str(), PNG_DEFAULT) != 0;
        FreeImage_Unload(dib);
    }
    if (!written || !syncFile(temporary)) {
        error = dib ? "the picture could not be written (is the disk full?)" : "not enough memory for the picture";
        std::remove(temporary.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = std::strerror(errno);
        std::remove(temporary.c_str());
        return false;
    }
    // The new name is on disk only once its folder is.
    syncFile(folderOf(path));
    return true;
}
