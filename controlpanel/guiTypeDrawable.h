// guiTypeDrawable: shows anything drawable (a thumbnail of an image) stretched
// into a fixed box under the element's label, on black. It keeps a pointer,
// not a copy, so the box always shows the picture as it is now.
#pragma once
#include <string>

#include "guiBaseObject.h"
#include "ofBaseDraws.h"

class guiTypeDrawable : public guiBaseObject {
public:
    /// The box behind the picture is opaque black in both colour states.
    guiTypeDrawable();

    ofBaseDraws* content = nullptr;  ///< not owned

    /// Takes the content and the name, lays out the label and makes the hit
    /// area width by height.
    void setupDrawable(const std::string& drawableName, ofBaseDraws* drawable, float width, float height);
    /// A press changes nothing.
    void trackPointer(float x, float y, bool isFirstHit, bool isRelative) override;
    /// Label, black box, then the content stretched over the hit area.
    void render() override;
};
