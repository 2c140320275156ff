// The framework's drawing leaves every texture target on unit 0 disabled and
// the alpha test off between draws; the flat pass keeps that true.
#include "ofFlatPass.h"

#include <vector>

void ofDrawFlat(GLenum mode, const GLfloat* vertices, const GLfloat* texCoords, int count, bool testAlpha) {
    if (count <= 0) return;
    static std::vector<GLfloat> solid;
    if (!texCoords) {
        while (solid.size() < size_t(count) * 2) solid.insert(solid.end(), {ofBitmapSolidTexel[0], ofBitmapSolidTexel[1]});
        texCoords = solid.data();
    }
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, ofBitmapAtlasTexture());
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (testAlpha) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(GL_GREATER, 0.0f);
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, texCoords);
    glDrawArrays(mode, 0, count);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    if (testAlpha) glDisable(GL_ALPHA_TEST);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDisable(GL_TEXTURE_2D);
}
