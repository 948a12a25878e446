// The precompiled header of the test programs: GoogleTest, the standard headers most tests
// include, and the build paths. Nothing else of ours, so a test still includes what it uses
// and the layering test still sees it.
#pragma once

#include "tests/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
