// The drawn people of the credits: what sets each apart, and the pieces
// that portraits.cpp puts together.
#pragma once
#include "figure.h"

enum HairStyle { HAIR_SPIKY, HAIR_SWEPT, HAIR_PARTED, HAIR_CURLY, HAIR_SHORT };
enum Motif { MOTIF_CODE, MOTIF_SPHERES, MOTIF_PLAN, MOTIF_NOTES, MOTIF_PAINT };

struct Person {
    Color plate_inner, plate_outer;
    Color skin;
    Color hair;
    HairStyle hair_style;
    Color shirt;
    Color iris;
    Motif motif;
    bool glasses, headphones, beret, cap, beard, tie;
    float smile;       // 0 calm .. 1 wide grin
    float brow_tilt;   // radians, positive: raised at the outer ends
    uint64_t seed;
};

static const double head_x = 237, head_y = 158;  // centre of the face in the portrait
static const double head_rx = 86, head_ry = 102;

// portrait_motifs.cpp: the round backdrop plate and the craft's motif on it.
void portrait_plate(cairo_t *cr, const Person &p);
void portrait_motif(cairo_t *cr, const Person &p);
// portrait_hair.cpp: hair (behind the head or in front), and headwear.
void portrait_hair(cairo_t *cr, const Person &p, bool front);
void portrait_headphones(cairo_t *cr);
void portrait_beret(cairo_t *cr);
void portrait_cap(cairo_t *cr);
