/*
 * Holds the one settings object, created on the first call.
 */
#include "image_settings.h"

namespace volmar::imaging {

ImageSettings& imageSettings() {
    static ImageSettings settings;
    return settings;
}

}  // namespace volmar::imaging
