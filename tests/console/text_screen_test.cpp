#include "console/text_screen.h"

#include <gtest/gtest.h>
