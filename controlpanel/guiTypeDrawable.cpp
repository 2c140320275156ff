// guiTypeDrawable: set-up and drawing of a thumbnail box.
#include "guiTypeDrawable.h"

#include "ofGraphics.h"

guiTypeDrawable::guiTypeDrawable() { backgroundColor.setBothColors(0, 0, 0, 255); }

void guiTypeDrawable::setupDrawable(const std::string& drawableName, ofBaseDraws* drawable, float width,
                                    float height) {
    content = drawable;
    name = drawableName;
    updateLabel();
    setSize(width, height);
}

void guiTypeDrawable::trackPointer(float, float, bool, bool) {}

void guiTypeDrawable::render() {
    ofPushStyle();
    ofPushMatrix();
    renderLabel();

    ofFill();
    const rgbaColor& back = backgroundColor.currentColor();
    ofSetColorf(back.r, back.g, back.b, back.a);
    ofRect(hitRect.x, hitRect.y, hitRect.width, hitRect.height);

    // White, so the picture shows its own colours; blending, so transparent
    // pixels show the black box.
    ofEnableAlphaBlending();
    ofSetColor(255, 255, 255, 255);
    if (content) content->draw(hitRect.x, hitRect.y, hitRect.width, hitRect.height);

    ofPopMatrix();
    ofPopStyle();
}
