// Kivurel: a real-time demo. Takes no arguments; runs in a working directory
// holding kivurel.mp3 and GFX/.
#include "driver/demo.h"

int main(int, char **)
{
    return demo_main();
}
