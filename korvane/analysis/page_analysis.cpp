#include "korvane/analysis/page_analysis.h"
