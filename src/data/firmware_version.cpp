// The version text of the carried image, a build setting.
#include "data/data_config.h"
#include "data/firmware_image.h"

const char kFirmwareVersion[] = VKM310_FIRMWARE_VERSION;
static_assert(sizeof kFirmwareVersion <= 16, "the version text has at most 15 characters");
