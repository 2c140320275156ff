#version 120
#extension GL_ARB_texture_rectangle : enable
// The base quad through the fixed transform; its texture coordinates (in
// texels of the base image) go on to the fragment shader unchanged.

void main() {
    gl_TexCoord[0] = gl_MultiTexCoord0;
    gl_Position = ftransform();
}
