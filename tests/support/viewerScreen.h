// Where the viewer's picture and panel are on screen, and the greys they
// show, for the end-to-end tests that click a control or read a pixel.
// Window pixels (the window sits at the screen's top-left corner), with the
// bitmap font and the panel at its start place: the container at (10, 10)
// with its hit area 20 lower, the tab's content at (20, 50), each element's
// hit area 18 below its top (its label above it), the columns at x 40, 206
// and 372.
#pragma once

// --- The blended picture ------------------------------------------------------------
/// Its top-left corner; it is drawn at the base picture's own size.
constexpr int baseX = 650, baseY = 10;
/// A spot right of the panel and below any test picture: the window's own
/// background (grey 127, darkened while the readme overlay shows).
constexpr int backgroundX = 1200, backgroundY = 650;

// --- The container's title bar and the tab ---------------------------------------------
/// "save" and "restore", in the title bar.
constexpr int saveX = 112, restoreX = 180, buttonY = 20;
/// The minimise button at the right end of the title bar.
constexpr int minimiseX = 566, minimiseY = 19;
/// The tab's padlock.
constexpr int lockX = 549, lockY = 72;
/// A spot on the tab below its elements.
constexpr int tabX = 300, tabY = 650;

// --- Columns 0 and 1: the thumbnails and the file listers ------------------------------
/// The thumbnails ("Base Texture", "Blend Texture"), 150 x 150.
constexpr int baseThumbX = 40, blendThumbX = 206, thumbY = 106, thumbSide = 150;
/// The listers ("Base Chooser", "Blend Chooser"): hit areas 150 x 300 whose
/// left 20 are the scroll bar strip; the rows start 25 right of the edge.
constexpr int baseListX = 40, blendListX = 206, listY = 290, listH = 300;
constexpr int baseRowsX = baseListX + 25, blendRowsX = blendListX + 25, rowsW = 120;
/// The height of a row, in the listers and in the drop-down.
constexpr int rowH = 15;

// --- Column 2: "Contrast" and "Blendmode" -------------------------------------------
/// "Contrast": a 180 x 10 bar, 0 to 5, starting at 1.
constexpr int barX = 372, barY = 106, barW = 180, barMidY = 111;
/// "Blendmode": the closed box 180 x 15; open, 25 rows below it.
constexpr int dropX = 372, dropY = 238, dropW = 180, dropRows = 25;

// --- The greys ---------------------------------------------------------------------------
/// The window's background.
constexpr int backgroundGrey = 127;
/// Grey 127 under the container's black at alpha 200, and under the
/// darkened overlay's black at alpha 128.
constexpr int boxGrey = 27, dimmedGrey = 63;
/// The tab (black alpha 50 over the container), an element's background
/// over it (white alpha 10) and an outline (white alpha 180) over the tab.
constexpr int tabGrey = 22, elementGrey = 31, outlineGrey = 186;
/// The foreground colour, opaque (a slider's fill, a chosen row, a button).
constexpr int foregroundGrey = 64;
