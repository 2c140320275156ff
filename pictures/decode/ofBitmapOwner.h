// The one owner of a FreeImage bitmap: freed when it goes out of scope,
// unless released to a caller.
#pragma once
#include <FreeImage.h>

#include <memory>

struct ofBitmapFree {
    void operator()(FIBITMAP* dib) const {
        if (dib) FreeImage_Unload(dib);
    }
};
using ofBitmapPtr = std::unique_ptr<FIBITMAP, ofBitmapFree>;
