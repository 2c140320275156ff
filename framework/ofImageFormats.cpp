// The accepted image formats, and how a file's format is recognised.
#include "ofImageFormats.h"

#include <FreeImage.h>

int ofDetectImageFormat(const std::string& path) {
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
    return int(format);
}

bool ofIsAcceptedImageFormat(int format) {
    switch (format) {
        case FIF_PNG:
        case FIF_JPEG:
        case FIF_BMP:
        case FIF_GIF:
        case FIF_TIFF:
        case FIF_TARGA:
        case FIF_WEBP:
        case FIF_PBM:
        case FIF_PBMRAW:
        case FIF_PGM:
        case FIF_PGMRAW:
        case FIF_PPM:
        case FIF_PPMRAW:
            return true;
        default:
            return false;
    }
}
