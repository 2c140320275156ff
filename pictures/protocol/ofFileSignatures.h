// What a file that is no picture the viewer reads looks like, told by its
// first bytes, for the refusal's words.
#pragma once
#include <cstddef>

#include <string>

#include "ofPictureResult.h"

/// Refused as "not a picture the viewer reads (PNG, JPEG, ...)", with what
/// the file's first bytes look like when they tell ("it looks like a PDF
/// document", "the file is empty").
ofPictureResult ofNotAPicture(const unsigned char* start, size_t count);

/// What the first bytes of a file look like ("a PDF document", "a HEIC
/// picture", ...); "" when nothing is recognised.
std::string ofWhatFileLooksLike(const unsigned char* start, size_t count);
