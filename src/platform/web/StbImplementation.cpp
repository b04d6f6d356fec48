// The browser build has no libstb to link: the implementations of the stb parts the
// engine uses are compiled here (the desktop build links Debian's libstb instead).
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
