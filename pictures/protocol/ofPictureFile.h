// Opening a picture file for decoding, the one way both the programs (which
// hand the descriptor to the decoder process) and in-process decoding do it.
#pragma once
#include <string>

/// Opens `path` read only, without waiting (a named pipe in the images
/// folder would otherwise block until something writes to it), and keeps it
/// only when it is a regular file. The descriptor (close-on-exec), or -1.
int ofOpenPictureFile(const std::string& path);
