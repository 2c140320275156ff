// The one list of image formats the viewer decodes.
//
// Some FreeImage readers are not safe on damaged files (heap corruption in
// ICO, a crash in PSD, aborts and long hangs in EXR), and the viewer opens
// whatever lies in its images folder. So only formats whose readers survived
// a mutation run (tools/imageFuzz) are decoded; any other file fails to load
// exactly like a file that is no image.
#pragma once
#include <string>

/// FreeImage's format of `path`: by content (signature), by the file name
/// only where the content says nothing. -1 (FIF_UNKNOWN) when neither knows.
int ofDetectImageFormat(const std::string& path);

/// True for PNG, JPEG, BMP, GIF, TIFF, TGA, WebP and PBM/PGM/PPM.
bool ofIsAcceptedImageFormat(int freeImageFormat);
