// End roll: the finale animation loops until 19100 under the rising
// credits roll; after 19150 the closing line shows on black.
#pragma once

extern float credits_roll_y;  // screen row of the roll's top edge; falls without limit
