// The controller tests use the shared controller fixture.
#pragma once

#include <gtest/gtest.h>

#include "fakes/controller_fixture.h"

namespace calventa::testing {

using Harness = Controller;

}  // namespace calventa::testing
