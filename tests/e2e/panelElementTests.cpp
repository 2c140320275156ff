// The panel's eight controls end to end: the real binary in its own data
// folder on a private virtual display, real clicks and drags through xdotool,
// and the panel's own look checked on screenshots (the controls do not yet
// change the picture). Where the controls are: viewerScreen.h.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "viewerScreen.h"
#include "viewerSession.h"

namespace {

bool pink(const Rgba& p) { return p.r > 150 && p.g < 80 && p.b > 60 && p.b < 200; }  // the label colour 255, 0, 128

// Where a list of pixels of the label colour lies inside a rectangle, as a
// mask relative to its corner: a text's shape, whatever its background.
std::vector<bool> textMask(const Screenshot& shot, int x, int y, int w, int h) {
    std::vector<bool> mask;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) mask.push_back(pink(shot.at(x + i, y + j)));
    return mask;
}
int countOf(const std::vector<bool>& mask) {
    int n = 0;
    for (bool b : mask) n += b;
    return n;
}

class PanelElements : public ViewerTest {
protected:
    /// Copies the bundled data, with `pictures` instead of the bundled images
    /// when given, starts the viewer and dismisses the readme overlay.
    void start(const std::function<void()>& pictures = nullptr) {
        ASSERT_NO_FATAL_FAILURE(copyData(!pictures));
        if (pictures) pictures();
        ASSERT_NO_FATAL_FAILURE(launch());
        ASSERT_NO_FATAL_FAILURE(hideOverlay());
    }

    // --- The contrast slider -------------------------------------------------
    int fillEnd() const { return contrastFillEnd(); }
    bool fillEndsAt(int wanted, int tolerance = 1) const { return contrastFillEndsAt(wanted, tolerance); }

    // --- The drop-down -------------------------------------------------------
    /// Open: the list below the box covers the tab with its rows.
    bool dropDownOpen() const { return isGrey(at(500, dropY + (dropRows - 1) * rowH + 7), 40, 3); }
    bool dropDownClosed() const {
        return isGrey(at(500, dropY + (dropRows - 1) * rowH + 7), tabGrey) && isGrey(at(500, dropY + rowH + 7), tabGrey);
    }
    /// The text in row `row` of the open list (row 0: the closed box).
    std::vector<bool> rowText(int row) const { return textMask(shot, dropX + 2, dropY + row * rowH + 1, dropW - 12, rowH - 2); }
    std::vector<bool> dropDownLabel() const { return textMask(shot, dropX, dropY - 18, dropW, 16); }

    // --- The "Blend Chooser" ---------------------------------------------------
    int rowMiddle(int row) const { return listY + 4 + row * rowH + 7; }  // rows are drawn 4 below their click band
    bool rowFilled(int row) const { return isGrey(at(blendRowsX + rowsW - 8, rowMiddle(row)), foregroundGrey); }
    /// Pixels of the outline grey on the frame of a row (a single click's mark).
    int rowOutline(int row) const {
        int n = 0;
        for (int y = listY + 4 + row * rowH - 2; y <= listY + 4 + (row + 1) * rowH + 1; ++y)
            for (int x = blendRowsX - 2; x <= blendRowsX + rowsW; ++x) n += isGrey(at(x, y), outlineGrey, 4);  // left of the frame
        return n;
    }

    /// Thirty pictures: first a 300 x 150 one, left half red and right half
    /// blue, then a 150 x 300 one, top half green and bottom half yellow,
    /// then 28 small grey ones.
    void thirtyPictures() {
        writePicture("a-red-blue.png", 300, 150, [](int x, int) { return x < 150 ? Rgba{255, 0, 0, 255} : Rgba{0, 0, 255, 255}; });
        writePicture("b-green-yellow.png", 150, 300,
                     [](int, int y) { return y < 150 ? Rgba{0, 255, 0, 255} : Rgba{255, 255, 0, 255}; });
        for (int i = 0; i < 28; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "c%02d.png", i);
            writePicture(name, 4, 4, [](int, int) { return Rgba{90, 90, 90, 255}; });
        }
    }
};

}  // namespace

// --- Slider ----------------------------------------------------------------------

TEST_F(PanelElements, AClickOnTheContrastBarMovesItsFillThereAndADragPastTheLeftEndPinsItAtTheLeft) {
    ASSERT_NO_FATAL_FAILURE(start());
    // Contrast 1 of 0..5: a fifth of the 180-pixel bar.
    EXPECT_TRUE(fillEndsAt(barX + 36)) << fillEnd();
    EXPECT_TRUE(isGrey(at(barX + 100, barMidY), elementGrey)) << describe(at(barX + 100, barMidY));

    click(barX + 90, barMidY);
    grab("slider-clicked-middle", [&] { return fillEndsAt(barX + 90); });
    EXPECT_TRUE(fillEndsAt(barX + 90)) << fillEnd();
    click(barX + 150, barY + 2);
    grab("slider-clicked-150", [&] { return fillEndsAt(barX + 150); });
    EXPECT_TRUE(fillEndsAt(barX + 150)) << fillEnd();

    // From the middle of the bar to 70 pixels left of it.
    drag(barX + 90, barMidY, barX - 70, barMidY + 20);
    grab("slider-pinned-left", [&] { return fillEnd() == barX; });
    EXPECT_EQ(fillEnd(), barX) << "the fill should be gone";
    for (int x = barX + 2; x < barX + barW - 2; x += 10)
        EXPECT_TRUE(isGrey(at(x, barMidY), elementGrey)) << x << " " << describe(at(x, barMidY));
}

TEST_F(PanelElements, AFineDragWithTheRightButtonMovesTheContrastFillAFiftiethAsFar) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(fillEndsAt(barX + 36)) << fillEnd();
    // The press itself leaves the value; 450 pixels of movement to the right
    // raise the fraction by 450 * 0.02 / 180 = 0.05: 9 pixels of fill.
    buttonDrag(display, window, 3, barX + 90, barMidY, 450, 0, 15, 40);
    grab("slider-fine-drag", [&] { return fillEndsAt(barX + 45); });
    EXPECT_TRUE(fillEndsAt(barX + 45)) << fillEnd();
    // Pressed elsewhere on the bar and moved 250 pixels left: 5 pixels less.
    buttonDrag(display, window, 3, barX + 150, barMidY, -250, 0, 10, 40);
    grab("slider-fine-drag-back", [&] { return fillEndsAt(barX + 40); });
    EXPECT_TRUE(fillEndsAt(barX + 40)) << fillEnd();
}

// --- Drop-down -------------------------------------------------------------------

TEST_F(PanelElements, TheBlendmodeDropDownOpensOnAClickChoosesARowAndFoldsWithoutAChoiceOnAClickElsewhere) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(dropDownClosed());
    std::vector<bool> normalText = rowText(0), startLabel = dropDownLabel();
    ASSERT_GT(countOf(normalText), 20) << "\"Normal\" in the closed box";

    click(500, dropY + 7);
    grab("dropdown-open", [&] { return dropDownOpen(); });
    ASSERT_TRUE(dropDownOpen()) << describe(at(500, dropY + (dropRows - 1) * rowH + 7));
    // 375 pixels of rows: the last one ends at y 613, the tab shows below.
    EXPECT_TRUE(isGrey(at(500, dropY + dropRows * rowH + 5), tabGrey)) << describe(at(500, dropY + dropRows * rowH + 5));
    // The chosen row is filled with the foreground, the others not.
    EXPECT_TRUE(isGrey(at(dropX + dropW - 20, dropY + 7), foregroundGrey)) << describe(at(dropX + dropW - 20, dropY + 7));
    EXPECT_FALSE(isGrey(at(dropX + dropW - 20, dropY + 3 * rowH + 7), foregroundGrey));
    std::vector<bool> multiplyText = rowText(3);
    ASSERT_GT(countOf(multiplyText), 20) << "\"Multiply\" in row 3";
    ASSERT_NE(multiplyText, normalText);

    // A click on row 3 ("Multiply") chooses it and folds the list.
    click(500, dropY + 3 * rowH + 7);
    grab("dropdown-chose-row-3", [&] { return dropDownClosed() && rowText(0) == multiplyText; });
    EXPECT_TRUE(dropDownClosed());
    EXPECT_EQ(rowText(0), multiplyText) << "the closed box should show row 3's text";
    EXPECT_NE(dropDownLabel(), startLabel) << "the label should read \"Blendmode 3\"";
    std::vector<bool> chosenLabel = dropDownLabel();

    // Opened again, then a click on the tab below the list: folded, no choice.
    click(500, dropY + 7);
    grab("dropdown-open-again", [&] { return dropDownOpen(); });
    ASSERT_TRUE(dropDownOpen());
    EXPECT_TRUE(isGrey(at(dropX + dropW - 20, dropY + 3 * rowH + 7), foregroundGrey)) << "row 3 is the chosen one";
    click(500, 650);
    grab("dropdown-folded", [&] { return dropDownClosed(); });
    EXPECT_TRUE(dropDownClosed());
    EXPECT_EQ(rowText(0), multiplyText);
    EXPECT_EQ(dropDownLabel(), chosenLabel);
}

// --- File lister -----------------------------------------------------------------

TEST_F(PanelElements, ASingleClickOnABlendChooserRowOnlyOutlinesItAndADoubleClickMovesTheHighlightThere) {
    ASSERT_NO_FATAL_FAILURE(start());
    // At start the "Blend Chooser" highlights row 1.
    EXPECT_TRUE(rowFilled(1)) << describe(at(blendRowsX + rowsW - 8, rowMiddle(1)));
    EXPECT_FALSE(rowFilled(3));
    EXPECT_EQ(rowOutline(3), 0);

    click(blendRowsX + 60, listY + 3 * rowH + 7);
    grab("lister-single-click", [&] { return rowOutline(3) > 150; });
    EXPECT_GT(rowOutline(3), 150) << "row 3 outlined";
    EXPECT_FALSE(rowFilled(3));
    EXPECT_TRUE(rowFilled(1)) << "the highlight stays on row 1";

    // Long after that click, a double click on row 2. The two presses must
    // reach the program within 500 ms of each other, as its clock reads them;
    // a very busy machine can stretch the gap, so a missed pair is tried again
    // (after a pause, so that it cannot pair with the previous click).
    bool selected = false;
    for (int attempt = 0; attempt < 3 && !selected; ++attempt) {
        pauseMs(700);
        doubleClick(blendRowsX + 60, listY + 2 * rowH + 7, 120);
        grab("lister-double-click", [&] { return rowFilled(2); });
        selected = rowFilled(2);
    }
    EXPECT_TRUE(selected) << describe(at(blendRowsX + rowsW - 8, rowMiddle(2)));
    EXPECT_FALSE(rowFilled(1)) << "the highlight left row 1";
    EXPECT_FALSE(rowFilled(3));
}

TEST_F(PanelElements, WithThirtyFilesTheBlendChooserScrollBarDragsToTheLastRow) {
    ASSERT_NO_FATAL_FAILURE(start([&] { thirtyPictures(); }));
    auto handleAt = [&](int y) { return isGrey(at(blendListX + 10, y), foregroundGrey); };
    int rowPixelsBelowTheFirst = countOf(textMask(shot, blendRowsX, listY + 20, rowsW, listH - 20));
    std::vector<bool> firstRow = textMask(shot, blendRowsX, listY + 1, rowsW, rowH + 3);
    // 20 rows shown, the handle (5 high) at the top of the strip.
    EXPECT_GT(rowPixelsBelowTheFirst, 500);
    EXPECT_TRUE(handleAt(listY + 2)) << describe(at(blendListX + 10, listY + 2));
    EXPECT_FALSE(handleAt(listY + listH - 3));

    // Handle dragged below the bottom: scroll position 1, only row 29 shown.
    drag(blendListX + 10, listY + 3, blendListX + 12, listY + listH + 60, 8);
    grab("lister-scrolled-to-bottom", [&] { return handleAt(listY + listH - 3) && !handleAt(listY + 2); });
    EXPECT_TRUE(handleAt(listY + listH - 3)) << describe(at(blendListX + 10, listY + listH - 3));
    EXPECT_FALSE(handleAt(listY + 2));
    EXPECT_EQ(countOf(textMask(shot, blendRowsX, listY + 20, rowsW, listH - 20)), 0) << "rows below the first";
    std::vector<bool> lastRow = textMask(shot, blendRowsX, listY + 1, rowsW, rowH + 3);
    EXPECT_GT(countOf(lastRow), 20) << "\"c27.png\" at the top";
    EXPECT_NE(lastRow, firstRow);
    // The other lister did not scroll.
    EXPECT_GT(countOf(textMask(shot, baseThumbX + 25, listY + 20, rowsW, listH - 20)), 500);

    // After the release, moving the mouse over the strip changes nothing.
    move(blendListX + 10, listY + 100);
    pauseMs(300);
    grab("lister-after-release");
    EXPECT_TRUE(handleAt(listY + listH - 3));
}

// --- Drawables -------------------------------------------------------------------

TEST_F(PanelElements, TheThumbnailsShowTheFirstTwoPicturesStretchedTo150By150) {
    ASSERT_NO_FATAL_FAILURE(start([&] { thirtyPictures(); }));
    const Rgba red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255}, yellow{255, 255, 0, 255};
    auto is = [&](int x, int y, const Rgba& c) { return near(at(x, y), c.r, c.g, c.b, 3); };
    grab("thumbnails", [&] { return is(baseThumbX + 10, thumbY + 10, red) && is(blendThumbX + 10, thumbY + 10, green); });
    struct Case {
        const char* what;
        int x, y;
        Rgba colour;
    };
    const int half = thumbSide / 2, last = thumbSide - 1;
    const Case cases[] = {
        // 300 x 150 drawn at half its width: red left of x 75, blue right of it.
        {"base top left", baseThumbX, thumbY, red},
        {"base left of the middle", baseThumbX + half - 3, thumbY + half, red},
        {"base right of the middle", baseThumbX + half + 2, thumbY + half, blue},
        {"base bottom right", baseThumbX + last, thumbY + last, blue},
        // 150 x 300 drawn at half its height: green above y 75, yellow below.
        {"blend top left", blendThumbX, thumbY, green},
        {"blend above the middle", blendThumbX + half, thumbY + half - 3, green},
        {"blend below the middle", blendThumbX + half, thumbY + half + 2, yellow},
        {"blend bottom right", blendThumbX + last, thumbY + last, yellow},
    };
    for (const Case& c : cases) EXPECT_TRUE(is(c.x, c.y, c.colour)) << c.what << ": " << describe(at(c.x, c.y));
    // Nothing of the pictures beyond the boxes.
    const Case outside[] = {
        {"left of base", baseThumbX - 2, thumbY + half, {}},    {"right of base", baseThumbX + thumbSide + 1, thumbY + half, {}},
        {"below base", baseThumbX + half, thumbY + thumbSide + 1, {}}, {"above blend", blendThumbX + half, thumbY - 2, {}},
        {"right of blend", blendThumbX + thumbSide + 1, thumbY + half, {}},
        {"below blend", blendThumbX + half, thumbY + thumbSide + 1, {}},
    };
    for (const Case& c : outside) {
        Rgba p = at(c.x, c.y);
        EXPECT_TRUE(isGrey(p, tabGrey, 12) || pink(p)) << c.what << ": " << describe(p);
    }
}
