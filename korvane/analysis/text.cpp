#include "korvane/analysis/text.h"
