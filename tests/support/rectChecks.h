// A rectangle compared field by field, for the layout tests of the panel:
// each field that is off names the rectangle and itself in the failure.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "ofTypes.h"

/// Expects `r` to be `want`, each field within a thousandth; `what` names
/// the rectangle in the failure message.
inline void expectRect(const ofRectangle& r, const ofRectangle& want, const std::string& what) {
    EXPECT_NEAR(r.x, want.x, 1e-3) << what << " x";
    EXPECT_NEAR(r.y, want.y, 1e-3) << what << " y";
    EXPECT_NEAR(r.width, want.width, 1e-3) << what << " width";
    EXPECT_NEAR(r.height, want.height, 1e-3) << what << " height";
}
