// Where a window's textures live on a software renderer: in memory it asks
// of the C library, zero-filled as each texture is made. Memory fresh from
// the system costs a page fault for every page of it, which for a 24 MP
// picture takes longer than its whole upload; memory the pictures before
// left is there already.
#pragma once

/// Keeps the memory of freed textures in the process, for the textures
/// that come next. The window's set-up asks it once.
void ofKeepFreedPictureMemory();

/// Gives the memory freed pictures left back to the system when there is
/// more of it than pictures of the sizes shown (the textures in use) take
/// while they come: called when no picture has come for a while, once the
/// spare textures are freed.
void ofGiveBackFreedPictureMemory();
