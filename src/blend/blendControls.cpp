// Start values and comparison of the blend parameters, row by row.
#include "blendControls.h"

// Every field is one row's: a field without a row would be neither set,
// saved, compared nor sent to the shader.
static_assert(sizeof(blendParams) == blendControls.size() * sizeof(float), "a blendParams field has no row");

blendParams::blendParams() {
    for (const blendControl& row : blendControls) {
        if (row.number) this->*row.number = row.start;
        else this->*row.choice = int32_t(row.start);
    }
}

bool blendParams::operator==(const blendParams& o) const {
    for (const blendControl& row : blendControls) {
        if (row.number ? !(this->*row.number == o.*row.number) : this->*row.choice != o.*row.choice) return false;
    }
    return true;
}
