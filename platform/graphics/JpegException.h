#pragma once

#include "graphics/Graphic.h"

// Data that libjpeg cannot read or write; the message is libjpeg's.
DECLARE_EXCEPTION(EJPEG, EInvalidGraphic);
