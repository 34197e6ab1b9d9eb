/*
 * Clamps or range-checks positions before they reach SDL or an array index, so the narrowing casts
 * stay in range.
 */
#include "scenes/scene_blit.h"

static Sint16 rect_coordinate(int value)
{
    if (value < -32768)
        return -32768;
    if (value > 32767)
        return 32767;
    return (Sint16)value;
}

void scene_blit(SDL_Surface *source, SDL_Surface *dest, int x, int y)
{
    if (!source || !dest)
        return;
    SDL_Rect at = {rect_coordinate(x), rect_coordinate(y), 0, 0};
    SDL_UpperBlit(source, nullptr, dest, &at);
}

bool scene_coordinate(float value, int *out)
{
    // NaN fails both comparisons, so the negated test rejects it; the upper bound is exclusive
    // because 2^31 overflows int.
    if (!(value >= -2147483648.0f && value < 2147483648.0f))
        return false;
    *out = (int)value;
    return true;
}

SDL_Surface *scene_frame_at(SDL_Surface **frames, int count, float position)
{
    if (!(position >= 0.0f) || position >= (float)count)
        return nullptr;
    return frames[(int)position];
}
