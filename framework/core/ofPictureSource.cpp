// The program's picture source.
#include "ofPictureSource.h"

namespace {
ofPictureSource* installed = nullptr;
}

void ofSetPictureSource(ofPictureSource* source) { installed = source; }

ofPictureSource* ofGetPictureSource() { return installed; }
