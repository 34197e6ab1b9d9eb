#include "display/gamma_avx512.h"

#if defined(__x86_64__)
#include <immintrin.h>

// Per channel, 64 words: entry i is the curve at (i & channel maximum), so
// the pixel shifted right by the channel's shift is the index as it stands
// (the permute reads its low 6 bits; the bits of the channels above are
// masked off by the repeats).
struct ChannelCurve {
    alignas(64) uint16_t words[64];
    int shift;
};
static ChannelCurve curves[3];

bool gamma_avx512_usable(const SDL_PixelFormat *format)
{
    static const bool cpu_has_it = (__builtin_cpu_init(), __builtin_cpu_supports("avx512bw"));
    if (!cpu_has_it || format->BytesPerPixel != 2)
        return false;
    return (format->Rmask >> format->Rshift) < 64 && (format->Gmask >> format->Gshift) < 64 &&
           (format->Bmask >> format->Bshift) < 64;
}

static void set_curve(ChannelCurve *curve, uint32_t mask, int shift, const uint16_t *values)
{
    uint32_t max = mask >> shift;
    for (uint32_t i = 0; i < 64; i++)
        curve->words[i] = values[i & max];
    curve->shift = shift;
}

void gamma_avx512_set_curves(const SDL_PixelFormat *format, const uint16_t *red, const uint16_t *green,
                             const uint16_t *blue)
{
    set_curve(&curves[0], format->Rmask, format->Rshift, red);
    set_curve(&curves[1], format->Gmask, format->Gshift, green);
    set_curve(&curves[2], format->Bmask, format->Bshift, blue);
}

__attribute__((target("avx512bw"))) static __m512i map_channel_512(const ChannelCurve &curve, __m512i pixels)
{
    __m512i low = _mm512_load_si512(curve.words);
    __m512i high = _mm512_load_si512(curve.words + 32);
    __m512i index = _mm512_srl_epi16(pixels, _mm_cvtsi32_si128(curve.shift));
    return _mm512_permutex2var_epi16(low, index, high);
}

__attribute__((target("avx512bw"))) int gamma_avx512_apply(uint16_t *pixels, int count)
{
    int done = 0;
    for (; done + 32 <= count; done += 32) {
        __m512i p = _mm512_loadu_si512(pixels + done);
        __m512i out = _mm512_or_si512(map_channel_512(curves[0], p),
                                      _mm512_or_si512(map_channel_512(curves[1], p), map_channel_512(curves[2], p)));
        _mm512_storeu_si512(pixels + done, out);
    }
    return done;
}

#else

bool gamma_avx512_usable(const SDL_PixelFormat *)
{
    return false;
}

void gamma_avx512_set_curves(const SDL_PixelFormat *, const uint16_t *, const uint16_t *, const uint16_t *)
{
}

int gamma_avx512_apply(uint16_t *, int)
{
    return 0;
}

#endif
